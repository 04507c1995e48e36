// The pattern-matching steps between a frame's stars and the catalogue stars
// of its box: choosing and ordering stars, the offset and radius histograms
// and the clipped cross-identification.
//
// The transform maps a frame star (x, y) in pixels to catalogue pixels:
//   X = x cos(phi) + y sin(phi) + dx,   Y = -x sin(phi) + y cos(phi) + dy,
// and a catalogue star sits at (x / s, y / s) in the same units (its x, y in
// arcseconds, s the scale in arcsec per pixel). phi is in degrees.
#pragma once

#include <vector>

#include "reducer/astrometry/star_entry.h"

namespace kestrune {

// Largest number of frame stars that take part in the matching.
inline constexpr int kMaxMatchedFrameStars = 1200;
// Largest number of stars of each list used by the offset and radius histograms.
inline constexpr int kHistogramStars = 100;

struct SimilarityTransform {
  double phi = 0.0;    // rotation, degrees
  double scale = 0.0;  // arcsec per pixel
  double dx = 0.0;     // shift, catalogue pixels
  double dy = 0.0;
};

// The stars brighter than a limit, in list order: the limit is the largest
// magnitude (at least 0), at most 15, lowered in whole magnitudes while more
// than 1200 stars are brighter than it. A star exactly at the limit is left out.
std::vector<StarEntry> SelectBrightStars(const std::vector<StarEntry>& stars);

// Positions 0..n-1 ordered by ascending mag; equal magnitudes keep list order.
std::vector<int> SortByMagnitude(const std::vector<StarEntry>& stars);

// Gaussian smoothing of `values` with sigma in bins (weights over
// +-trunc(5 sigma), normalised to sum 1, zero beyond the ends).
std::vector<double> SmoothGaussian(const std::vector<double>& values, double sigma);

// Position of the first largest value that is greater than 0; -1 when no
// value is greater than 0.
int FindPeak(const std::vector<double>& values);

// Shift (dx, dy) that best overlays the brightest min(catalogueCount,
// frameCount, 100) stars of both lists for rotation phi and scale, found by
// two 500-bin histograms of pair differences around the alignment of the two
// centroids. When a histogram has no peak, the centroid alignment is used on
// that axis. Only transform.phi and transform.scale are read.
void FindOffset(const std::vector<StarEntry>& catalogue, const std::vector<int>& catalogueIndex,
                int catalogueCount, const std::vector<StarEntry>& frame,
                const std::vector<int>& frameIndex, int frameCount,
                const SimilarityTransform& transform, double& dx, double& dy);

// Matching radius in pixels (at least 0.25) from the histogram of pair
// distances of the brightest stars under `transform`.
double EstimateMatchRadius(const std::vector<StarEntry>& catalogue,
                           const std::vector<int>& catalogueIndex, int catalogueCount,
                           const std::vector<StarEntry>& frame, const std::vector<int>& frameIndex,
                           int frameCount, const SimilarityTransform& transform);

// Pairs every frame star (first frameCount of the frame index, centroid
// shift below 1 pixel) with the catalogue star within `radius` pixels whose
// magnitude is closest to its own, then drops pairs beyond 3.5 sigma of the
// mean residual in three passes. Sets `match` in both lists (positions in
// the other list's index, -1 for none); returns the number of pairs left.
int CrossIdentify(std::vector<StarEntry>& catalogue, const std::vector<int>& catalogueIndex,
                  int catalogueCount, std::vector<StarEntry>& frame,
                  const std::vector<int>& frameIndex, int frameCount,
                  const SimilarityTransform& transform, double radius);

}  // namespace kestrune
