// Star detection and profile measurement: the 5x5 detection filter, the
// frame's noise level from the histogram of the filtered image, and the scan
// for candidates with their four Gaussian profile fits.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

#include "reducer/reduction/reducer_settings.h"

namespace kestrune {

// The detection kernel by (row offset + 2, column offset + 2): a Gaussian of
// sigma 0.9 px lowered by its mean, so it sums to zero.
extern const float kDetectionKernel[5][5];

// Filters the `width` x `height` image into `filtered` (same size, written in
// full): elements from 2W+2 up to W(H-2)-2 get the kernel sum over element
// offsets dy*W+dx (so near the left and right edges the neighbourhood
// continues on the adjacent row); every other element is 0.
void FilterImage(const float* image, int width, int height, float* filtered);

// FilterImage and NoiseHistogram of its result in one pass over the frame
// (the histogram of each stretch is taken while it is still in the cache).
// Results identical to calling the two.
void FilterImageWithHistogram(const float* image, int width, int height, float* filtered,
                              double bins[100]);

// Histogram of the filtered image: 100 bins of width 1, bin floor(v) + 50
// for |floor(v)| < 50 (bin 0 therefore stays empty).
void NoiseHistogram(const float* filtered, std::size_t count, double bins[100]);

struct NoiseLevel {
  float background = 0.0f;  // centre of the Gaussian fitted to the histogram
  float level = 0.0f;       // its FWHM, 2.35482 * sigma
};

// The fit of MeasureNoiseLevel on a histogram made already.
bool MeasureNoiseLevelFromHistogram(const double bins[100], NoiseLevel& noise,
                                    const std::atomic<bool>* abort = nullptr);

// Fits a Gaussian to the histogram of the filtered image (bin centres
// i - 49.5, uncertainties 0.1, start A = bin 49, x0 = 0, s = 10). Returns
// false when the fit was aborted through `abort`.
bool MeasureNoiseLevel(const float* filtered, std::size_t count, NoiseLevel& noise,
                       const std::atomic<bool>* abort = nullptr);

// One measured candidate.
struct StarCandidate {
  int column = 0;
  int row = 0;
  float sky = 0.0f;         // LocalSky at the peak pixel
  float fwhm[4] = {};       // horizontal, vertical, diagonal, anti-diagonal (0 if aborted)
  float dx = 0.0f;          // fitted centre offset of the horizontal cut
  float dy = 0.0f;          // fitted centre offset of the vertical cut
  float meanFwhm = 0.0f;    // mean of the four widths
  float shift = 0.0f;       // sqrt(dx^2 + dy^2)
};

// Scans every element p from (W+1)U up to W*H - (W+1)U in increasing order
// (U = psfFitRadius) and measures each candidate: filtered value above
// detectionThreshold * level + background, pixel not above saturationLevel,
// no 8-neighbour with a strictly greater filtered value, row and column
// strictly inside the U border. Each candidate gets its local sky and four
// profile fits through the peak pixel, then `onCandidate` is called.
// `onFitAborted` is called for every profile fit ended through `abort`.
void ScanCandidates(const float* image, const float* filtered, int width, int height,
                    const PhotometrySettings& settings, const NoiseLevel& noise,
                    const std::function<void(const StarCandidate&)>& onCandidate,
                    const std::function<void()>& onFitAborted,
                    const std::atomic<bool>* abort = nullptr);

// Measures one candidate at (column, row): sky and the four profile fits.
// A fit ended through `abort` calls `onFitAborted`, leaves its width 0 and
// resets dx and dy to 0; the remaining directions are still fitted.
void MeasureCandidate(const float* image, int width, int height, int column, int row,
                      const PhotometrySettings& settings, StarCandidate& candidate,
                      const std::function<void()>& onFitAborted,
                      const std::atomic<bool>* abort = nullptr);

}  // namespace kestrune
