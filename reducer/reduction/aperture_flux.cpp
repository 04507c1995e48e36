#include "reducer/reduction/aperture_flux.h"

#include <cmath>
#include <cstddef>

namespace kestrune {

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
    const float fj = static_cast<float>(j);
    if (fj + 0.5f < yc - fe || fj - 0.5f > yc + fe) continue;
    float wy = 1.0f;
    if (fj - 0.5f < yc - fe) wy = (fj + 0.5f) - (yc - fe);
    else if (fj + 0.5f > yc + fe) wy = (yc + fe) - (fj - 0.5f);
    int columnNumber = -e;
    for (int i = firstColumn; i <= firstColumn + 2 * e + 1; ++i) {
      const float fi = static_cast<float>(i);
      if (fi + 0.5f < xc - fe || fi - 0.5f > xc + fe) continue;
      float wx = 1.0f;
      if (fi - 0.5f < xc - fe) wx = (fi + 0.5f) - (xc - fe);
      else if (fi + 0.5f > xc + fe) wx = (xc + fe) - (fi - 0.5f);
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
