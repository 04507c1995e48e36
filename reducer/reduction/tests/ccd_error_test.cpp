#include "reducer/reduction/ccd_error.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrune {
namespace {

// The same equation counted in electrons: star, sky and read noise of the
// aperture's pixels, the sky level's median uncertainty over n annulus pixels.
double ErrorInElectrons(double fluxAdu, double area, double skyAdu, int n, double gain, double rn) {
  const double star = fluxAdu * gain;
  const double perPixel = skyAdu * gain + rn * rn;
  const double sigma = std::sqrt(star + area * perPixel + area * area * perPixel * (M_PI / 2) / n);
  return 2.5 / std::log(10.0) * sigma / star;
}

TEST(CcdMagnitudeError, FollowsTheCcdEquation) {
  struct Case {
    double flux, area, sky;
    int skyPixels;
    double gain, readNoise;
  };
  const Case cases[] = {
      {20000, 19.6, 1000, 200, 1.0, 10.0},
      {20000, 19.6, 1000, 200, 2.5, 10.0},
      {500, 12.0, 300, 150, 1.3, 7.0},
      {1e6, 30.0, 50, 400, 4.0, 0.0},
  };
  for (const Case& c : cases) {
    CcdNoiseInputs in{c.flux, c.area, c.sky, c.skyPixels, c.gain, c.readNoise};
    EXPECT_NEAR(CcdMagnitudeError(in), ErrorInElectrons(c.flux, c.area, c.sky, c.skyPixels, c.gain, c.readNoise),
                1e-12)
        << c.flux << " " << c.gain;
  }
}

TEST(CcdMagnitudeError, LimitsAndDegenerateInputs) {
  // A bright star on no sky with no read noise: pure photon noise,
  // 1.0857 / sqrt(electrons).
  EXPECT_NEAR(CcdMagnitudeError({40000, 20, 0, 200, 1.0, 0.0}), 1.0857362 / 200.0, 1e-9);
  EXPECT_NEAR(CcdMagnitudeError({40000, 20, 0, 200, 4.0, 0.0}), 1.0857362 / 400.0, 1e-9);
  // No annulus pixels: the sky level term is left out.
  EXPECT_NEAR(CcdFluxVariance({1000, 10, 100, 0, 1.0, 3.0}), 1000 + 10 * (100 + 9), 1e-9);
  // A negative sky adds no photon noise; a gain of 0 counts as 1.
  EXPECT_NEAR(CcdFluxVariance({1000, 10, -50, 0, 1.0, 0.0}), 1000, 1e-9);
  EXPECT_NEAR(CcdFluxVariance({1000, 10, 100, 0, 0.0, 0.0}), CcdFluxVariance({1000, 10, 100, 0, 1.0, 0.0}),
              1e-9);
  // No positive flux: no error.
  EXPECT_EQ(CcdMagnitudeError({0, 10, 100, 100, 1.0, 5.0}), 0.0);
  EXPECT_EQ(CcdMagnitudeError({-20, 10, 100, 100, 1.0, 5.0}), 0.0);
}

}  // namespace
}  // namespace kestrune
