#include "pixel_phase.h"

#include <cmath>
#include <vector>

#include "exact_aperture.h"

namespace kestrune {
namespace {

// Share of a unit Gaussian (centre c, width sigma) between a and b.
double GaussianMass(double a, double b, double c, double sigma) {
  const double k = 1.0 / (sigma * std::sqrt(2.0));
  return 0.5 * (std::erf((b - c) * k) - std::erf((a - c) * k));
}

}  // namespace

double PixelPhaseCorrection(double xc, double yc, double radius, double fwhm) {
  const double sigma2 = std::pow(fwhm / 2.35482, 2) - 1.0 / 12.0;
  if (!(sigma2 >= 0.01) || !(radius > 0.0) || !std::isfinite(xc) || !std::isfinite(yc)) return 1.0;
  const double sigma = std::sqrt(sigma2);
  // Beyond 8 sigma the weights hold the whole star wherever it sits.
  if (radius > 8.0 * sigma) return 1.0;
  const int firstColumn = static_cast<int>(std::floor(xc - radius + 0.5));
  const int lastColumn = static_cast<int>(std::ceil(xc + radius - 0.5));
  const int firstRow = static_cast<int>(std::floor(yc - radius + 0.5));
  const int lastRow = static_cast<int>(std::ceil(yc + radius - 0.5));
  // The model is separable: pixel (i, j) holds massX[i] * massY[j].
  std::vector<double> massX(lastColumn - firstColumn + 1), massY(lastRow - firstRow + 1);
  for (int i = firstColumn; i <= lastColumn; ++i)
    massX[i - firstColumn] = GaussianMass(i - 0.5, i + 0.5, xc, sigma);
  for (int j = firstRow; j <= lastRow; ++j) massY[j - firstRow] = GaussianMass(j - 0.5, j + 0.5, yc, sigma);
  double collected = 0.0;
  for (int j = firstRow; j <= lastRow; ++j)
    for (int i = firstColumn; i <= lastColumn; ++i) {
      const double w = PixelOverlap(i, j, xc, yc, radius);
      if (w > 0.0) collected += w * massX[i - firstColumn] * massY[j - firstRow];
    }
  const double trueFraction = 1.0 - std::exp(-radius * radius / (2.0 * sigma2));
  return collected > 0.0 ? trueFraction / collected : 1.0;
}

}  // namespace kestrune
