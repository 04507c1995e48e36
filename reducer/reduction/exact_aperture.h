// Exact circular apertures: each pixel is weighted by the area it shares with
// the circle, so the measured flux follows the star's sub-pixel centre
// smoothly instead of jumping as whole pixels enter or leave.
#pragma once

#include <vector>

namespace kestrune {

// Area of the intersection of the circle of radius `radius` centred on the
// origin with the rectangle [x0, x1] x [y0, y1] (x0 <= x1, y0 <= y1).
// Exact up to rounding; 0 for a radius of 0 or less.
double CircleRectangleOverlap(double x0, double x1, double y0, double y1, double radius);

// Weight of the pixel (column, row) in the circle of radius `radius` centred
// at (xc, yc): the area shared by the circle and the pixel's square
// [column - 0.5, column + 0.5] x [row - 0.5, row + 0.5], between 0 and 1.
double PixelOverlap(int column, int row, double xc, double yc, double radius);

// The weights of every pixel the circle touches, image edges ignored:
// weight(i, j) = weights[(j - firstRow) * columns + (i - firstColumn)].
struct ApertureWeights {
  int firstColumn = 0, firstRow = 0;
  int columns = 0, rows = 0;
  std::vector<double> weights;
};

// PixelOverlap for the bounding box of the circle (empty for a radius of 0
// or less, or a centre that is not finite).
ApertureWeights CircleWeights(double xc, double yc, double radius);

struct ExactApertureResult {
  double flux = 0.0;  // sum of weight * (pixel - sky)
  double area = 0.0;  // sum of the weights: the aperture's area in pixels
};

// Sky-subtracted flux of the `width` x `height` image (row by row) in the
// circle of radius `radius` around (xc, yc) (pixel coordinates, pixel i
// covering [i - 0.5, i + 0.5]). Pixels outside the image are left out of
// both the flux and the area. Summed in double precision.
ExactApertureResult ExactApertureFlux(const float* image, int width, int height, double sky,
                                      double xc, double yc, double radius);

// The same with weights computed beforehand.
ExactApertureResult ExactApertureFlux(const float* image, int width, int height, double sky,
                                      const ApertureWeights& weights);

}  // namespace kestrune
