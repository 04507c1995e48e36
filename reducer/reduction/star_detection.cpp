/*
 * Finds star candidates in a float frame. FilterImage, or FilterImageWithHistogram, correlates the
 * frame with a 5x5 kernel. A Gaussian fitted to the 100-bin histogram of the filtered values gives
 * a NoiseLevel, whose centre and FWHM set the detection threshold. ScanCandidates walks the
 * filtered frame for thresholded local maxima and calls MeasureCandidate on each one, which fits
 * four one-dimensional Gaussian cuts through the peak pixel. So filtering must come before the
 * noise fit, and the noise fit before the scan. One StarCandidate object is reused for every
 * candidate of a scan, so onCandidate sees it overwritten by the next measurement.
 */
#include "reducer/reduction/star_detection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "reducer/reduction/gaussian_fit.h"
#include "reducer/reduction/local_sky.h"

namespace kestrune {

// Each row equals its mirror row and each column its mirror column, so correlating with this
// kernel gives the same result as convolving with it.
const float kDetectionKernel[5][5] = {
    {-0.0383216515f, -0.0307565499f, -0.0230942406f, -0.0307565499f, -0.0383216515f},
    {-0.0307565499f, 0.0174453203f, 0.0662665218f, 0.0174453203f, -0.0307565499f},
    {-0.0230942406f, 0.0662665218f, 0.156775504f, 0.0662665218f, -0.0230942406f},
    {-0.0307565499f, 0.0174453203f, 0.0662665218f, 0.0174453203f, -0.0307565499f},
    {-0.0383216515f, -0.0307565499f, -0.0230942406f, -0.0307565499f, -0.0383216515f},
};

namespace {

// Filters the elements [begin, end) of the valid range. Each sum runs over
// the 25 products in the same order (row offset, then column offset), so
// the result does not depend on how the loop is split or vectorised: the
// loop over p has no dependency between iterations.
void FilterRange(const float* image, long long w, long long begin, long long end, float* filtered) {
  const float(&k)[5][5] = kDetectionKernel;
  // r0 points two rows before the image, which is only valid because p starts at 2W+2. With W = 10
  // the first p is 22, and r0[p - 2] reads image[0].
  const float* r0 = image - 2 * w;
  const float* r1 = image - w;
  const float* r2 = image;
  const float* r3 = image + w;
  const float* r4 = image + 2 * w;
  // At the last p, W(H-2)-3, r4[p + 2] reads image[W*H - 1], so all 25 reads stay inside the
  // frame.
  for (long long p = begin; p < end; ++p) {
    float sum = 0.0f;
    sum += k[0][0] * r0[p - 2];
    sum += k[0][1] * r0[p - 1];
    sum += k[0][2] * r0[p];
    sum += k[0][3] * r0[p + 1];
    sum += k[0][4] * r0[p + 2];
    sum += k[1][0] * r1[p - 2];
    sum += k[1][1] * r1[p - 1];
    sum += k[1][2] * r1[p];
    sum += k[1][3] * r1[p + 1];
    sum += k[1][4] * r1[p + 2];
    sum += k[2][0] * r2[p - 2];
    sum += k[2][1] * r2[p - 1];
    sum += k[2][2] * r2[p];
    sum += k[2][3] * r2[p + 1];
    sum += k[2][4] * r2[p + 2];
    sum += k[3][0] * r3[p - 2];
    sum += k[3][1] * r3[p - 1];
    sum += k[3][2] * r3[p];
    sum += k[3][3] * r3[p + 1];
    sum += k[3][4] * r3[p + 2];
    sum += k[4][0] * r4[p - 2];
    sum += k[4][1] * r4[p - 1];
    sum += k[4][2] * r4[p];
    sum += k[4][3] * r4[p + 1];
    sum += k[4][4] * r4[p + 2];
    filtered[p] = sum;
  }
}

// Adds the histogram of values[0, count) to `counts` (100 bins, bin
// floor(v) + 50 for |floor(v)| < 50). The bin numbers are found in a
// vectorisable pass; whole-number counts make the order of counting
// irrelevant.
void CountBins(const float* values, std::size_t count, int64_t counts[100]) {
  constexpr std::size_t kBlock = 1024;
  int32_t bin[kBlock];
  // Column 100 collects the values that are not counted, so no branch is needed. The final loop
  // stops at 99 and never adds it. Four rows mean four consecutive increments never hit the same
  // counter.
  int64_t partial[4][101] = {};
  for (std::size_t start = 0; start < count; start += kBlock) {
    const std::size_t n = std::min(kBlock, count - start);
    const float* v = values + start;
    for (std::size_t i = 0; i < n; ++i) {
      // |floor(v)| < 50 exactly when -49 <= v < 50 (NaN fails both). floor
      // is taken as the truncation, lowered by one below a negative
      // fraction: the same whole number, without a library call.
      const float x = v[i];
      // Worked bins: -3.5 gives t = -3, then f = -4, bin 46. 2.0 gives bin 52. 49.9 gives bin 99.
      // -49.0 gives bin 1. -49.5 is not counted, which is why bin 0 stays empty.
      const int32_t counted = static_cast<int32_t>(x >= -49.0f) & static_cast<int32_t>(x < 50.0f);
      // Values that are out of range or NaN are replaced by 0 before the int conversion, because
      // converting a float outside the int32 range is undefined.
      const float inRange = counted ? x : 0.0f;
      const int32_t t = static_cast<int32_t>(inRange);
      const int32_t f = t - static_cast<int32_t>(inRange < static_cast<float>(t));
      bin[i] = counted ? f + 50 : 100;  // 100: not counted
    }
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      ++partial[0][bin[i]];
      ++partial[1][bin[i + 1]];
      ++partial[2][bin[i + 2]];
      ++partial[3][bin[i + 3]];
    }
    // The leftover 0 to 3 elements of a block go to row 0.
    for (; i < n; ++i) ++partial[0][bin[i]];
  }
  // The result is added to counts, so the caller must zero them first.
  for (int b = 0; b < 100; ++b) counts[b] += partial[0][b] + partial[1][b] + partial[2][b] + partial[3][b];
}

}  // namespace

void FilterImage(const float* image, int width, int height, float* filtered) {
  const long long w = width;
  const long long total = w * height;
  // Only elements whose whole 5x5 neighbourhood, taken as linear offsets, lies in the buffer are
  // filtered. For W = 10, H = 4, first = 22 and last = 18, so the whole output is zero.
  const long long first = 2 * w + 2;
  const long long last = w * (height - 2) - 2;  // exclusive
  if (last <= first) {
    std::fill(filtered, filtered + total, 0.0f);
    return;
  }
  // The head and tail are zeroed, so every element of filtered gets written.
  std::fill(filtered, filtered + first, 0.0f);
  FilterRange(image, w, first, last, filtered);
  std::fill(filtered + last, filtered + total, 0.0f);
}

void FilterImageWithHistogram(const float* image, int width, int height, float* filtered,
                              double bins[100]) {
  const long long w = width;
  const long long total = w * height;
  const long long first = 2 * w + 2;
  const long long last = w * (height - 2) - 2;  // exclusive
  int64_t counts[100] = {};
  if (last <= first) {
    std::fill(filtered, filtered + total, 0.0f);
    // Every zero output element lands in bin 50, floor(0) + 50. Counting them here matches what
    // CountBins would produce for them.
    counts[50] = total;
  } else {
    std::fill(filtered, filtered + first, 0.0f);
    std::fill(filtered + last, filtered + total, 0.0f);
    // For W = H = 10: first = 22 and last = 78, so 56 elements are filtered and 44 border zeros go
    // to bin 50.
    counts[50] = total - (last - first);  // the zero border
    // Chunks small enough to be counted while still in the cache.
    constexpr long long kChunk = 16384;
    for (long long begin = first; begin < last; begin += kChunk) {
      const long long end = std::min(last, begin + kChunk);
      FilterRange(image, w, begin, end, filtered);
      // Each chunk is counted right after it is written. The counts are whole numbers, so they
      // match a later single pass over the full buffer.
      CountBins(filtered + begin, static_cast<std::size_t>(end - begin), counts);
    }
  }
  for (int b = 0; b < 100; ++b) bins[b] = static_cast<double>(counts[b]);
}

void NoiseHistogram(const float* filtered, std::size_t count, double bins[100]) {
  // Zeroed here because CountBins adds to what it is given.
  int64_t counts[100] = {};
  CountBins(filtered, count, counts);
  for (int b = 0; b < 100; ++b) bins[b] = static_cast<double>(counts[b]);
}

bool MeasureNoiseLevelFromHistogram(const double histogram[100], NoiseLevel& noise,
                                    const std::atomic<bool>* abort) {
  double bins[100];
  for (int i = 0; i < 100; ++i) bins[i] = histogram[i];
  double x[100], sigma[100];
  for (int i = 0; i < 100; ++i) {
    // Bin i holds values in [i-50, i-49), so its centre is i - 49.5. Bin 50 is centred at 0.5.
    x[i] = i - 49.5;
    sigma[i] = 0.1;
  }
  GaussianData data{x, bins, sigma, 100};
  GaussianParams start;
  start.amplitude = bins[49];
  start.center = 0.0;
  start.sigma = 10.0;
  GaussianParams result;
  // An aborted fit returns false and leaves noise untouched. Any other fit status is accepted.
  if (FitGaussian(data, start, false, result, abort) == FitStatus::Aborted) return false;
  noise.background = static_cast<float>(result.center);
  // 2.35482 * sigma is the Gaussian's full width at half maximum.
  noise.level = static_cast<float>(2.35482 * result.sigma);
  return true;
}

bool MeasureNoiseLevel(const float* filtered, std::size_t count, NoiseLevel& noise,
                       const std::atomic<bool>* abort) {
  double bins[100];
  NoiseHistogram(filtered, count, bins);
  return MeasureNoiseLevelFromHistogram(bins, noise, abort);
}

void MeasureCandidate(const float* image, int width, int height, int column, int row,
                      const PhotometrySettings& settings, StarCandidate& candidate,
                      const std::function<void()>& onFitAborted, const std::atomic<bool>* abort) {
  const int u = settings.psfFitRadius;
  // With u = 3, each cut samples n = 7 pixels, at offsets x = -3 to 3.
  const int n = u >= 0 ? 2 * u + 1 : 0;  // a negative radius (taken as typed) fits nothing
  const long long w = width;
  const long long total = w * height;
  const long long p = static_cast<long long>(row) * w + column;
  // All cut samples get the same uncertainty, 1.0.
  std::vector<double> x(n), y(n), sigma(n, 1.0);
  for (int i = 0; i < n; ++i) x[i] = i - u;

  candidate.column = column;
  candidate.row = row;
  candidate.sky = LocalSky(image, width, height, static_cast<float>(column),
                           static_cast<float>(row), settings.innerSkyRadius,
                           settings.outerSkyRadius);
  // The offsets are cleared first, because only cuts 0 and 1 set them again.
  candidate.dx = candidate.dy = 0.0f;
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < n; ++i) {
      const long long o = i - u;
      long long q;
      switch (k) {
        // The cases step along the cut as follows. Case 0 steps one element (horizontal). Case 1
        // steps one row (vertical). Case 2 steps row plus column. Case 3 steps a column right and
        // a row up. Horizontal steps continue onto the adjacent row near the side edges.
        case 0: q = p + o; break;
        case 1: q = p + o * w; break;
        case 2: q = p + o * w + o; break;
        default: q = p + o - o * w; break;
      }
      // A sample whose linear index falls outside the buffer is set to 0 instead of being read.
      // Other samples are sky-subtracted.
      y[i] = (q > 0 && q < total) ? image[q] - candidate.sky : 0.0;
    }
    GaussianData data{x.data(), y.data(), sigma.data(), static_cast<std::size_t>(n)};
    GaussianParams start;
    start.amplitude = image[p] - candidate.sky;
    start.center = 0.0;
    start.sigma = settings.expectedFwhm * 0.36;
    GaussianParams result;
    // Zeroed before the fit, so an aborted cut reports width 0.
    candidate.fwhm[k] = 0.0f;
    if (FitGaussian(data, start, true, result, abort) == FitStatus::Aborted) {
      if (onFitAborted) onFitAborted();
      // An abort in any cut clears both offsets. A later successful vertical cut still sets dy
      // again.
      candidate.dx = candidate.dy = 0.0f;
      continue;
    }
    if (k == 0) candidate.dx = static_cast<float>(result.center);
    if (k == 1) candidate.dy = static_cast<float>(result.center);
    // Diagonal cut points lie 1.4142 px apart.
    const float scale = k < 2 ? 1.0f : 1.4142f;
    candidate.fwhm[k] = static_cast<float>(result.sigma) * scale * 2.35482f;
  }
  candidate.shift = std::sqrt(candidate.dx * candidate.dx + candidate.dy * candidate.dy);
  // Aborted cuts contribute 0 to the mean.
  candidate.meanFwhm =
      (candidate.fwhm[0] + candidate.fwhm[1] + candidate.fwhm[2] + candidate.fwhm[3]) * 0.25f;
}

void ScanCandidates(const float* image, const float* filtered, int width, int height,
                    const PhotometrySettings& settings, const NoiseLevel& noise,
                    const std::function<void(const StarCandidate&)>& onCandidate,
                    const std::function<void()>& onFitAborted, const std::atomic<bool>* abort) {
  const long long w = width;
  const long long total = w * height;
  const int u = settings.psfFitRadius;
  const float threshold = settings.detectionThreshold * noise.level + noise.background;
  // Clamped so that a negative fit radius, taken as typed, cannot leave the image.
  const long long first = std::max(0LL, (w + 1) * u);
  const long long last = std::min(total, total - (w + 1) * u);  // exclusive
  StarCandidate candidate;
  constexpr long long kBlock = 64;
  for (long long p = first; p < last; ++p) {
    // Most of a frame is sky below the threshold: whole blocks without a
    // value above it are passed over in one vectorised test.
    if ((p - first) % kBlock == 0 && p + kBlock <= last) {
      bool any = false;
      for (long long i = 0; i < kBlock; ++i) any |= filtered[p + i] > threshold;
      if (!any) {
        p += kBlock - 1;
        continue;
      }
    }
    const float value = filtered[p];
    // Written negated so that a NaN filtered value is also rejected.
    if (!(value > threshold)) continue;
    // Saturation is tested on the raw image, not on the filtered value.
    if (image[p] > settings.saturationLevel) continue;
    bool isMaximum = true;
    for (int dy = -1; dy <= 1 && isMaximum; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dy == 0) continue;
        // Neighbours are linear offsets, so at a side edge they wrap to the adjacent row. The row
        // and column test below drops such peaks.
        const long long q = p + dy * w + dx;
        if (q < 0 || q >= total) continue;
        // Only a strictly greater neighbour disqualifies, so every pixel of an equal-valued
        // plateau above threshold becomes a candidate.
        if (filtered[q] > value) {
          isMaximum = false;
          break;
        }
      }
    }
    if (!isMaximum) continue;
    const int row = static_cast<int>(p / w);
    const int column = static_cast<int>(p - row * w);
    // With u = 3 and H = 80, only rows 4 to 76 pass, and columns are limited likewise.
    if (!(u < row && row < height - u && u < column && column < width - u)) continue;
    MeasureCandidate(image, width, height, column, row, settings, candidate, onFitAborted, abort);
    // The same candidate object is passed each time and overwritten by the next measurement.
    onCandidate(candidate);
  }
}

}  // namespace kestrune
