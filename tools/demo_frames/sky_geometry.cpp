/*
 * Maps sky positions to pixels and back in two stages, each with an exact inverse.
 * StandardCoordinates rotates the star's unit vector into a frame centred on the pointing and
 * reads off longitude and latitude; SkyFromStandard undoes that rotation. StandardToPixel scales
 * by the pixel scale, rotates by the field rotation and mirrors x; PixelToStandard undoes those
 * steps in reverse order.
 */
#include "tools/demo_frames/sky_geometry.h"

#include <algorithm>
#include <cmath>

#include "common/angle_units.h"

namespace demo {
namespace {
using tellwyn::kDegreesPerRadian;
using tellwyn::kRadiansPerDegree;
}  // namespace

void StandardCoordinates(double centreRa, double centreDec, double ra, double dec, double& xi,
                         double& eta) {
  const auto [a0, d0] = tellwyn::PositionInRadians(centreRa, centreDec);
  const auto [a, d] = tellwyn::PositionInRadians(ra, dec);
  const double da = a - a0;
  // Unit vector of the star in a frame with x towards the centre, y towards
  // increasing RA and z towards the pole of the centre's meridian plane.
  const double vx = std::cos(d0) * std::cos(d) * std::cos(da) + std::sin(d0) * std::sin(d);
  const double vy = std::cos(d) * std::sin(da);
  const double vz = std::cos(d0) * std::sin(d) - std::sin(d0) * std::cos(d) * std::cos(da);
  // The clamp keeps asin defined when rounding pushes vz just past 1.
  eta = std::asin(std::clamp(vz, -1.0, 1.0)) * kDegreesPerRadian;
  // atan2 gives the right quadrant for any RA difference, so da needs no reduction to ±180°.
  xi = std::atan2(vy, vx) * kDegreesPerRadian;
}

void SkyFromStandard(double centreRa, double centreDec, double xi, double eta, double& ra,
                     double& dec) {
  const double d0 = centreDec * kRadiansPerDegree;
  const double x = xi * kRadiansPerDegree;
  const double e = eta * kRadiansPerDegree;
  const double vx = std::cos(e) * std::cos(x);
  const double vy = std::cos(e) * std::sin(x);
  const double vz = std::sin(e);
  // Rotate back about the y axis by the centre's declination.
  const double sx = std::cos(d0) * vx - std::sin(d0) * vz;
  const double sz = std::sin(d0) * vx + std::cos(d0) * vz;
  dec = std::asin(std::clamp(sz, -1.0, 1.0)) * kDegreesPerRadian;
  // The RA offset in degrees becomes hours through /15 and is then wrapped into [0, 24).
  double r = centreRa + std::atan2(vy, sx) * kDegreesPerRadian / 15.0;
  if (r < 0.0) r += 24.0;
  if (r >= 24.0) r -= 24.0;
  ra = r;
}

void StandardToPixel(const CameraGeometry& camera, double xi, double eta, double& x, double& y) {
  const double phi = camera.rotation * kRadiansPerDegree;
  // xi is negated so that larger RA moves to smaller x' before mirroring. Example: scale 13.8 and
  // xi = 13.8/3600 deg give a = -1. With rotation 0 and width 1024, x' = 511 and the mirrored x =
  // 513.
  const double a = -xi * 3600.0 / camera.pixelScale;
  const double b = eta * 3600.0 / camera.pixelScale;
  const double xm = camera.width / 2.0 + a * std::cos(phi) - b * std::sin(phi);
  y = camera.height / 2.0 + a * std::sin(phi) + b * std::cos(phi);
  x = camera.mirrorX ? camera.width - xm : xm;
}

void PixelToStandard(const CameraGeometry& camera, double x, double y, double& xi, double& eta) {
  const double phi = camera.rotation * kRadiansPerDegree;
  // The mirror has to be undone before the rotation is inverted (the transpose of the forward
  // rotation), the reverse of StandardToPixel's order.
  const double xm = (camera.mirrorX ? camera.width - x : x) - camera.width / 2.0;
  const double ym = y - camera.height / 2.0;
  const double a = xm * std::cos(phi) + ym * std::sin(phi);
  const double b = -xm * std::sin(phi) + ym * std::cos(phi);
  xi = -a * camera.pixelScale / 3600.0;
  eta = b * camera.pixelScale / 3600.0;
}

}  // namespace demo
