#include "reducer/reduction/pixel_phase.h"

#include <cmath>
#include <vector>

#include "reducer/reduction/exact_aperture.h"

namespace kestrune {
namespace {

// Share of a unit Gaussian (centre c, width sigma) between a and b.
double GaussianMass(double a, double b, double c, double sigma) {
  const double k = 1.0 / (sigma * std::sqrt(2.0));
  return 0.5 * (std::erf((b - c) * k) - std::erf((a - c) * k));
}

}  // namespace

double PixelPhaseCorrection(double xc, double yc, double radius, double fwhm,
                            const ApertureWeights& box) {
  const double sigma2 = std::pow(fwhm / 2.35482, 2) - 1.0 / 12.0;
  if (!(sigma2 >= 0.01) || !(radius > 0.0) || !std::isfinite(xc) || !std::isfinite(yc)) return 1.0;
  const double sigma = std::sqrt(sigma2);
  // Beyond 8 sigma the weights hold the whole star wherever it sits.
  if (radius > 8.0 * sigma || box.weights.empty()) return 1.0;
  // The model is separable: pixel (i, j) holds massX[i] * massY[j].
  std::vector<double> massX(box.columns), massY(box.rows);
  for (int c = 0; c < box.columns; ++c) {
    const int i = box.firstColumn + c;
    massX[c] = GaussianMass(i - 0.5, i + 0.5, xc, sigma);
  }
  for (int r = 0; r < box.rows; ++r) {
    const int j = box.firstRow + r;
    massY[r] = GaussianMass(j - 0.5, j + 0.5, yc, sigma);
  }
  double collected = 0.0;
  for (int r = 0; r < box.rows; ++r)
    for (int c = 0; c < box.columns; ++c)
      collected += box.weights[static_cast<size_t>(r) * box.columns + c] * massX[c] * massY[r];
  const double trueFraction = 1.0 - std::exp(-radius * radius / (2.0 * sigma2));
  return collected > 0.0 ? trueFraction / collected : 1.0;
}

double PixelPhaseCorrection(double xc, double yc, double radius, double fwhm) {
  const double sigma2 = std::pow(fwhm / 2.35482, 2) - 1.0 / 12.0;
  if (!(sigma2 >= 0.01) || !(radius > 0.0) || radius > 8.0 * std::sqrt(sigma2)) return 1.0;
  return PixelPhaseCorrection(xc, yc, radius, fwhm, CircleWeights(xc, yc, radius));
}

}  // namespace kestrune
