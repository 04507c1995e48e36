#include "reducer/astrometry/sky_projection.h"
#include "common/angle_units.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrune {
namespace {

constexpr double kRad = tellwyn::kRadiansPerDegree;

// Angular distance in degrees (haversine: exact also for tiny distances).
double Separation(double ra1, double dec1, double ra2, double dec2) {
  const double sd = std::sin((dec2 - dec1) * kRad / 2);
  const double sa = std::sin((ra2 - ra1) * 15 * kRad / 2);
  const double h = sd * sd + std::cos(dec1 * kRad) * std::cos(dec2 * kRad) * sa * sa;
  return 2 * std::asin(std::min(1.0, std::sqrt(h))) / kRad;
}

TEST(StandardCoordinates, SignsAndSimpleGeometry) {
  struct Case {
    double ra0, dec0, ra, dec, xi, eta;
  } cases[] = {
      {5.0, 20.0, 5.0, 21.5, 0.0, 1.5},     // same meridian, north
      {5.0, 20.0, 5.0, 18.0, 0.0, -2.0},    // same meridian, south
      {0.0, 0.0, 0.2, 0.0, 3.0, 0.0},       // along the equator, east: positive xi
      {0.0, 0.0, 23.8, 0.0, -3.0, 0.0},     // west across 0 h
      {0.0, 0.0, 9.0, 0.0, 135.0, 0.0},     // beyond 90 degrees: the other quadrant
      {23.9, 0.0, 0.1, 0.0, 3.0, 0.0},      // east across 24 h
  };
  for (const Case& c : cases) {
    double xi = 0, eta = 0;
    StandardCoordinates(c.ra0, c.dec0, c.ra, c.dec, xi, eta);
    EXPECT_NEAR(xi, c.xi, 1e-7) << c.ra0 << " " << c.dec0 << " -> " << c.ra << " " << c.dec;
    EXPECT_NEAR(eta, c.eta, 1e-7) << c.ra0 << " " << c.dec0 << " -> " << c.ra << " " << c.dec;
  }
}

TEST(SkyFromOffsets, ZeroOffsetIsTheCentre) {
  double ra = -1, dec = -1;
  SkyFromOffsets(7.25, -33.5, 0.0, 0.0, ra, dec);
  EXPECT_EQ(ra, 7.25);
  EXPECT_EQ(dec, -33.5);
}

// The two are inverse to each other up to the difference between the
// rotated longitude/latitude and the azimuthal step, which grows with the
// cube of the offset: exact for small offsets, arcseconds at a few degrees.
TEST(SkyFromOffsets, InverseOfStandardCoordinatesOverAGrid) {
  const double centres[][2] = {{0.0, 0.0},   {0.02, 15.0}, {23.98, -20.0}, {12.0, 60.0},
                               {6.0, 85.0},  {18.5, -84.0}, {3.3, -45.0}};
  const double offsets[] = {-3.0, -1.0, -0.25, 0.0, 0.01, 0.5, 2.0, 3.0};
  for (const auto& centre : centres) {
    for (double p : offsets) {
      for (double q : offsets) {
        double ra = 0, dec = 0;
        SkyFromOffsets(centre[0], centre[1], p, q, ra, dec);
        ASSERT_GE(ra, 0.0);
        ASSERT_LE(ra, 24.0);
        double xi = 0, eta = 0;
        StandardCoordinates(centre[0], centre[1], ra, dec, xi, eta);
        const double rho = std::hypot(p, q) * kRad;
        const double tolerance = 1e-9 + rho * rho * rho / kRad;  // degrees
        EXPECT_NEAR(xi, -p, tolerance) << centre[0] << " " << centre[1] << " p " << p << " q " << q;
        EXPECT_NEAR(eta, q, tolerance) << centre[0] << " " << centre[1] << " p " << p << " q " << q;
        // The step keeps the distance from the centre exactly.
        EXPECT_NEAR(Separation(centre[0], centre[1], ra, dec), std::hypot(p, q), 1e-8);
      }
    }
  }
}

TEST(SkyFromOffsets, SmallOffsetsInvertExactly) {
  const double centres[][2] = {{0.0001, 5.0}, {23.9999, -5.0}, {10.0, 88.0}};
  for (const auto& centre : centres) {
    for (double p : {-0.002, 0.0015}) {
      for (double q : {-0.001, 0.0025}) {
        double ra = 0, dec = 0;
        SkyFromOffsets(centre[0], centre[1], p, q, ra, dec);
        double xi = 0, eta = 0;
        StandardCoordinates(centre[0], centre[1], ra, dec, xi, eta);
        // 360 degrees of RA are 24 h only to 1e-9 degrees with the fixed
        // degree-to-radian factor, which shows across 0 h.
        EXPECT_NEAR(xi, -p, 1e-8);
        EXPECT_NEAR(eta, q, 1e-8);
      }
    }
  }
}

TEST(SkyFromOffsets, RoundTripFromTheSkyWrapsAtZeroHours) {
  // Star -> offsets -> star, for stars on both sides of 0 h.
  const double stars[][2] = {{23.95, 1.0}, {0.05, -1.0}, {0.0, 0.5}, {23.999, 0.0}};
  for (const auto& star : stars) {
    double xi = 0, eta = 0;
    StandardCoordinates(0.0, 0.0, star[0], star[1], xi, eta);
    double ra = 0, dec = 0;
    SkyFromOffsets(0.0, 0.0, -xi, eta, ra, dec);
    EXPECT_GE(ra, 0.0);
    EXPECT_LE(ra, 24.0);
    const double rho = Separation(0.0, 0.0, star[0], star[1]) * kRad;
    EXPECT_LT(Separation(ra, dec, star[0], star[1]), 1e-8 + rho * rho * rho / kRad) << star[0];
    // The RA comes back on the same side of 0 h.
    EXPECT_LT(std::fabs(ra - star[0]), 0.01) << star[0];
  }
}

}  // namespace
}  // namespace kestrune
