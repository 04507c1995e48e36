#include "tools/synthframe/ccd_limit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace synth {
namespace {

TEST(CcdLimitAtBestAperture, KnownOptimaAndLimits) {
  const double fwhm = 2.5;
  const double s = std::sqrt(std::pow(fwhm / (2 * std::sqrt(2 * std::log(2.0))), 2) + 1.0 / 12.0);
  // Background-limited: signal-to-noise f(r) / r peaks at r = 1.5852 sigma.
  const CcdLimit faint = CcdLimitAtBestAperture(50.0, fwhm, 1e6);
  EXPECT_NEAR(faint.radius, 1.5852 * s, 0.011);
  const double f = 1.0 - std::exp(-faint.radius * faint.radius / (2 * s * s));
  EXPECT_NEAR(faint.sigmaMag, 1.0857362 * std::sqrt(50.0 * f + M_PI * faint.radius * faint.radius * 1e6) / (50.0 * f),
              1e-9 * faint.sigmaMag);
  // No background: a radius that holds all the light, and pure photon noise.
  const CcdLimit bright = CcdLimitAtBestAperture(1e6, fwhm, 0.0);
  EXPECT_GT(bright.radius, 8.0 * s);
  EXPECT_NEAR(bright.sigmaMag, 1.0857362 / 1000.0, 1e-9);
  // A brighter star on the same sky wants a wider aperture and does better.
  const CcdLimit a = CcdLimitAtBestAperture(5e3, fwhm, 1100.0);
  const CcdLimit b = CcdLimitAtBestAperture(5e5, fwhm, 1100.0);
  EXPECT_LT(a.radius, b.radius);
  EXPECT_LT(b.sigmaMag, a.sigmaMag);
  EXPECT_EQ(CcdLimitAtBestAperture(0.0, fwhm, 1100.0).sigmaMag, 0.0);
}

}  // namespace
}  // namespace synth
