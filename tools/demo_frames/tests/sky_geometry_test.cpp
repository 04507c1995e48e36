#include "tools/demo_frames/sky_geometry.h"
#include "common/angle_units.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kRad = tellwyn::kRadiansPerDegree;

struct StandardCase {
  double centreRa, centreDec, ra, dec, xi, eta;
};

// Exact cases: along the centre's meridian eta is the Dec difference; on the
// celestial equator xi is the RA difference; at the pole a point 90 deg of RA
// away lies 1 deg "east" of a centre 1 deg from the pole along the circle.
TEST(StandardCoordinates, KnownPositions) {
  const StandardCase cases[] = {
      {23.0, 53.0, 23.0, 54.5, 0.0, 1.5},
      {23.0, 53.0, 23.0, 51.0, 0.0, -2.0},
      {6.0, 0.0, 6.2, 0.0, 3.0, 0.0},
      {6.0, 0.0, 5.9, 0.0, -1.5, 0.0},
      {0.05, 0.0, 23.95, 0.0, -1.5, 0.0},  // across 0 h
  };
  for (const StandardCase& c : cases) {
    double xi, eta;
    demo::StandardCoordinates(c.centreRa, c.centreDec, c.ra, c.dec, xi, eta);
    EXPECT_NEAR(xi, c.xi, 1e-9) << c.ra << " " << c.dec;
    EXPECT_NEAR(eta, c.eta, 1e-9) << c.ra << " " << c.dec;
  }
}

// Off the axes: the formula of the reducer (eta = 90 - acos C, xi from asin)
// computed independently here.
TEST(StandardCoordinates, MatchesTheReducersFormula) {
  const double a0 = 23.1867, d0 = 53.0333;
  for (double ra : {22.9, 23.05, 23.3, 23.45})
    for (double dec : {51.2, 52.7, 53.9, 54.8}) {
      const double da = (ra - a0) * 15 * kRad;
      const double c = std::cos(d0 * kRad) * std::sin(dec * kRad) -
                       std::sin(d0 * kRad) * std::cos(dec * kRad) * std::cos(da);
      const double k = std::sqrt(1 - c * c);
      const double etaRef = 90 - std::acos(c) / kRad;
      const double xiRef = std::asin(std::cos(dec * kRad) * std::sin(da) / k) / kRad;
      double xi, eta;
      demo::StandardCoordinates(a0, d0, ra, dec, xi, eta);
      EXPECT_NEAR(xi, xiRef, 1e-9);
      EXPECT_NEAR(eta, etaRef, 1e-9);
      double ra2, dec2;
      demo::SkyFromStandard(a0, d0, xi, eta, ra2, dec2);
      EXPECT_NEAR(ra2, ra, 1e-10);
      EXPECT_NEAR(dec2, dec, 1e-9);
    }
}

// The reducer mirrors x (x -> width - x) and then maps a star with
// X = x cos phi + y sin phi + dx, Y = -x sin phi + y cos phi + dy onto the
// catalogue's (-xi, eta) * 3600 / scale. Rendered positions must satisfy that
// with one common (dx, dy) and the camera's rotation.
TEST(StandardToPixel, SolvesWithTheReducersMirroredSimilarityTransform) {
  for (double rotation : {0.0, 3.0, -7.5}) {
    demo::CameraGeometry camera;
    camera.rotation = rotation;
    const double phi = rotation * kRad;
    const double pts[][2] = {{0.0, 0.0}, {1.2, 0.4}, {-0.8, 1.5}, {1.7, -1.7}, {-0.3, -0.9}};
    double dx0 = 0, dy0 = 0;
    for (size_t i = 0; i < std::size(pts); ++i) {
      const double xi = pts[i][0], eta = pts[i][1];
      double x, y;
      demo::StandardToPixel(camera, xi, eta, x, y);
      const double xf = camera.width - x;
      const double X = xf * std::cos(phi) + y * std::sin(phi);
      const double Y = -xf * std::sin(phi) + y * std::cos(phi);
      const double dx = -xi * 3600 / camera.pixelScale - X;
      const double dy = eta * 3600 / camera.pixelScale - Y;
      if (i == 0) {
        dx0 = dx;
        dy0 = dy;
        // The pointing centre falls on the image centre.
        EXPECT_NEAR(x, camera.width / 2.0, 1e-9);
        EXPECT_NEAR(y, camera.height / 2.0, 1e-9);
      } else {
        EXPECT_NEAR(dx, dx0, 1e-9) << rotation;
        EXPECT_NEAR(dy, dy0, 1e-9) << rotation;
      }
      double xi2, eta2;
      demo::PixelToStandard(camera, x, y, xi2, eta2);
      EXPECT_NEAR(xi2, xi, 1e-12);
      EXPECT_NEAR(eta2, eta, 1e-12);
    }
  }
}

// Orientation of the stored image: with no rotation, north is up (y grows
// with Dec) and east is towards larger x in the stored (mirrored) image.
TEST(StandardToPixel, MirroredImageHasEastTowardsLargerX) {
  demo::CameraGeometry camera;
  camera.rotation = 0.0;
  double x, y;
  demo::StandardToPixel(camera, 0.1, 0.0, x, y);
  EXPECT_NEAR(x, 512.0 + 0.1 * 3600 / 13.8, 1e-9);
  EXPECT_NEAR(y, 512.0, 1e-9);
  demo::StandardToPixel(camera, 0.0, 0.1, x, y);
  EXPECT_NEAR(x, 512.0, 1e-9);
  EXPECT_NEAR(y, 512.0 + 0.1 * 3600 / 13.8, 1e-9);
  camera.mirrorX = false;
  demo::StandardToPixel(camera, 0.1, 0.0, x, y);
  EXPECT_NEAR(x, 512.0 - 0.1 * 3600 / 13.8, 1e-9);
}

}  // namespace
