// Local sky level around a star: clipped median of the pixels in an annulus.
#pragma once

#include <vector>

namespace kestrune {

// The annulus pixels LocalSky works on, in gathering order: for each row
// offset dy from trunc(-outer - 1) to outer + 1 (rows outside the image
// skipped), with xi = trunc(sqrt(inner^2 - dy^2) + 0.5) and
// xo = trunc(sqrt(outer^2 - dy^2) + 0.5) (0 where the root is not real), the
// columns cx + xi .. cx + xo, then (if xo > 0) cx - max(xi, 1) .. cx - xo;
// columns outside the image skipped. cx, cy = trunc(column/row + 0.5).
std::vector<float> GatherSkyPixels(const float* image, int width, int height, float column,
                                   float row, float innerRadius, float outerRadius);

// Sky level around (column, row) of the `width` x `height` float image, from
// the annulus between `innerRadius` and `outerRadius`: the pixels are
// gathered row by row (a row the inner circle does not reach contributes its
// whole chord, rows at or beyond the outer radius only the centre column),
// clipped iteratively (high cut 2.5 spreads, low cut a multiple of the mean,
// at most 21 passes) and the middle value of the survivors is returned (the
// upper middle for an even count). Returns 0 when no pixel of the annulus lies
// inside the image or the clipping keeps none.
float LocalSky(const float* image, int width, int height, float column, float row,
               float innerRadius, float outerRadius);

}  // namespace kestrune
