/*
 * Estimates the sky level around a star from an annulus of image pixels. GatherSkyPixels lists the
 * annulus pixels; LocalSky then recomputes mean and spread through Stats over the pixels passing a
 * high and a low cut, pass after pass until the kept count stops changing, and returns the median
 * of the final survivors.
 */
#include "reducer/reduction/local_sky.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrune {
namespace {

struct SkyStats {
  float mean = 0.0f;
  float spread = 0.0f;
};

// Mean and spread (average of the Poisson estimate sqrt(mean) and the
// standard deviation), single-precision sums.
SkyStats Stats(float sum, float sumSquares, int count) {
  SkyStats s;
  const float k = static_cast<float>(count);
  s.mean = sum / k;
  // fabs keeps both roots real when the mean is negative or rounding makes the variance slightly
  // negative. Example: mean 100 and variance 64 give (10 + 8) / 2 = 9.
  s.spread = (std::sqrt(std::fabs(s.mean)) + std::sqrt(std::fabs(sumSquares / k - s.mean * s.mean))) / 2.0f;
  return s;
}

}  // namespace

std::vector<float> GatherSkyPixels(const float* image, int width, int height, float column,
                                   float row, float innerRadius, float outerRadius) {
  const int cx = static_cast<int>(column + 0.5f);
  const int cy = static_cast<int>(row + 0.5f);
  const float ri2 = innerRadius * innerRadius;
  const float ro2 = outerRadius * outerRadius;

  std::vector<float> values;
  // Room for the whole square around the annulus, so the list never grows
  // piecemeal (the radii are settings: only a sane size is reserved).
  if (outerRadius > 0.0f && outerRadius < 1000.0f) {
    const std::size_t side = 2 * static_cast<std::size_t>(outerRadius + 1.0f) + 3;
    values.reserve(side * side);
  }
  auto take = [&](int r, int c) {
    if (c >= 0 && c < width) values.push_back(image[static_cast<std::size_t>(r) * width + c]);
  };
  for (int dy = static_cast<int>(-outerRadius - 1.0f); dy <= outerRadius + 1.0f; ++dy) {
    const int r = cy + dy;
    if (r < 0 || r >= height) continue;
    const float dy2 = static_cast<float>(dy) * static_cast<float>(dy);
    const int xi = ri2 - dy2 > 0.0f ? static_cast<int>(std::sqrt(ri2 - dy2) + 0.5f) : 0;
    const int xo = ro2 - dy2 > 0.0f ? static_cast<int>(std::sqrt(ro2 - dy2) + 0.5f) : 0;
    // The right half starts at cx + xi and the left at cx - max(xi, 1), so column cx is never
    // taken twice. With radii 6 and 10: dy = 0 gives cx+6..cx+10 and cx-10..cx-6, dy = 8 gives
    // cx-6..cx+6, and dy = 10 gives cx alone.
    for (int x = xi; x <= xo; ++x) take(r, cx + x);
    if (xo > 0) {
      for (int x = std::max(xi, 1); x <= xo; ++x) take(r, cx - x);
    }
  }
  return values;
}

float LocalSky(const float* image, int width, int height, float column, float row,
               float innerRadius, float outerRadius) {
  const std::vector<float> values =
      GatherSkyPixels(image, width, height, column, row, innerRadius, outerRadius);
  const int k = static_cast<int>(values.size());
  // No pixel of the annulus inside the image: nothing to estimate from.
  if (k == 0) return 0.0f;

  float sum = 0.0f, sumSquares = 0.0f;
  for (float v : values) {
    sum += v;
    sumSquares += v * v;
  }
  SkyStats stats = Stats(sum, sumSquares, k);

  int previousKept = k;
  for (int pass = 0; pass <= 20; ++pass) {
    // The low cut tightens from 7 means at pass 0 to 3 means at pass 20, in steps of 0.2.
    const float lowFactor = (20 - pass) * 0.2f + 3.0f;
    float passSum = 0.0f, passSquares = 0.0f;
    int kept = 0;
    for (float v : values) {
      if (v - stats.mean <= 2.5f * stats.spread && stats.mean - v <= lowFactor * stats.mean) {
        passSum += v;
        passSquares += v * v;
        ++kept;
      }
    }
    if (kept <= 0) return 0.0f;  // the clipping kept nothing: no defined sky
    stats = Stats(passSum, passSquares, kept);
    // Stops once a pass keeps as many pixels as the one before; the first pass compares with the
    // whole annulus.
    if (kept == previousKept) break;
    previousKept = kept;
  }

  std::vector<float> selected;
  selected.reserve(values.size());
  for (float v : values) {
    // The final selection uses the last stats with the tightest low cut of 3 means.
    if (v - stats.mean <= 2.5f * stats.spread && stats.mean - v <= 3.0f * stats.mean) selected.push_back(v);
  }
  if (selected.empty()) return 0.0f;
  // For an even count the upper middle is taken: four survivors give index 2, the third smallest.
  const std::size_t middle = selected.size() / 2;
  std::nth_element(selected.begin(), selected.begin() + static_cast<std::ptrdiff_t>(middle), selected.end());
  return selected[middle];
}

}  // namespace kestrune
