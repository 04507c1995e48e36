// One linearised least-squares (Gauss-Newton) step of the similarity
// transform between the matched frame and catalogue stars.
#pragma once

#include <vector>

#include "reducer/astrometry/star_entry.h"
#include "reducer/astrometry/star_matching.h"

namespace kestrune {

// Uses the pairs set by CrossIdentify (frame stars among the first
// frameCount of the frame index whose match is not -1) to update
// `transform` (phi, scale, dx, dy) and sets `rms` to the residual in pixels
// under the new transform. Returns false and leaves `transform` unchanged,
// with rms = +infinity, when there are no pairs or the decomposition does not
// converge or the result is not finite.
bool RefineSolution(const std::vector<StarEntry>& catalogue, const std::vector<int>& catalogueIndex,
                    const std::vector<StarEntry>& frame, const std::vector<int>& frameIndex,
                    int frameCount, int pairCount, SimilarityTransform& transform, double& rms);

}  // namespace kestrune
