#include "reducer/reduction/aperture_flux.h"

#include <cmath>
#include <cstddef>

namespace kestrune {
namespace {

// The pixel centred on `p` along one axis against the aperture's square
// [c - e, c + e]: false when it lies wholly outside, else true with the
// fraction of it inside in `weight`.
bool OverlapWeight(float p, float c, float e, float& weight) {
  if (p + 0.5f < c - e || p - 0.5f > c + e) return false;
  weight = 1.0f;
  if (p - 0.5f < c - e) weight = (p + 0.5f) - (c - e);
  else if (p + 0.5f > c + e) weight = (c + e) - (p - 0.5f);
  return true;
}

}  // namespace

float ApertureFlux(const float* image, int width, int height, float sky, int column, int row,
                   float radius) {
  const int e = static_cast<int>(radius + 0.5f);
  const float fe = static_cast<float>(e);
  const bool wholeRadius = radius == fe;
  const float xc = static_cast<float>(column);
  const float yc = static_cast<float>(row);
  const long long total = static_cast<long long>(width) * height;

  float flux = 0.0f;
  const int firstRow = static_cast<int>(yc - fe);
  const int firstColumn = static_cast<int>(xc - fe);
  int rowNumber = -e;  // offset number of the overlapping row, for the corner rule
  for (int j = firstRow; j <= firstRow + 2 * e + 1; ++j) {
    float wy = 1.0f;
    if (!OverlapWeight(static_cast<float>(j), yc, fe, wy)) continue;
    int columnNumber = -e;
    for (int i = firstColumn; i <= firstColumn + 2 * e + 1; ++i) {
      float wx = 1.0f;
      if (!OverlapWeight(static_cast<float>(i), xc, fe, wx)) continue;
      const bool corner = wholeRadius && std::abs(rowNumber) == e && std::abs(columnNumber) == e;
      ++columnNumber;
      if (corner) continue;
      const long long index = static_cast<long long>(j) * width + i;
      if (index < 0 || index >= total) continue;
      flux += wx * wy * (image[index] - sky);
    }
    ++rowNumber;
  }
  return flux;
}

float ApertureRadius(const PhotometrySettings& settings, const RunOptions& options,
                     float meanFwhm) {
  if (options.autoAperture == 1) return std::ceil(0.6f * meanFwhm * settings.apertureFactor);
  return settings.fixedAperture;
}

}  // namespace kestrune
