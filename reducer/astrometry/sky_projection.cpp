/*
 * Converts between sky positions and angular offsets around a field centre. StandardCoordinates
 * treats xi and eta as longitude and latitude in a frame whose origin is the centre, with eta
 * growing towards north. SkyFromOffsets walks from the centre by the distance rho in the direction
 * set by the offsets and returns RA in hours.
 */
#include "reducer/astrometry/sky_projection.h"

#include <cmath>

namespace kestrune {
void StandardCoordinates(double centreRa, double centreDec, double ra, double dec, double& xi,
                         double& eta) {
  const auto [a0, d0] = tellwyn::PositionInRadians(centreRa, centreDec, kRadiansPerDegreeAstrometric);
  const auto [a, d] = tellwyn::PositionInRadians(ra, dec, kRadiansPerDegreeAstrometric);
  const double da = a - a0;
  const double c = std::cos(d0) * std::sin(d) - std::sin(d0) * std::cos(d) * std::cos(da);
  // k is cos eta, zero only 90° from the centre towards north or south.
  const double k = std::sqrt(1.0 - c * c);
  eta = 90.0 - std::acos(c) * kDegreesPerRadianAstrometric;
  double sinXi = std::cos(d) * std::sin(da) / k;
  // Rounding can push the ratio a hair past 1 at the poles of the rotated frame.
  if (sinXi > 1.0) sinXi = 1.0;
  if (sinXi < -1.0) sinXi = -1.0;
  xi = std::asin(sinXi) * kDegreesPerRadianAstrometric;
  // This ratio is cos xi; when it is negative the star lies beyond 90° in xi, so asin's mirror 180
  // − xi is taken (asin 60° becomes 120°).
  if ((std::sin(d) * std::sin(d0) + std::cos(d) * std::cos(d0) * std::cos(da)) / k < 0.0) {
    xi = 180.0 - xi;
  }
}

void SkyFromOffsets(double centreRa, double centreDec, double p, double q, double& ra,
                    double& dec) {
  // p is negated because its sign is that of −xi.
  const double a = -p * kRadiansPerDegreeAstrometric;
  const double b = q * kRadiansPerDegreeAstrometric;
  const double rho = std::sqrt(a * a + b * b);
  // Zero offsets would divide by rho in the direction ratios below.
  if (rho == 0.0) {
    ra = centreRa;
    dec = centreDec;
    return;
  }
  const double d0 = centreDec * kRadiansPerDegreeAstrometric;
  const double sinDec = std::sin(d0) * std::cos(rho) + std::cos(d0) * std::sin(rho) * (b / rho);
  const double d = std::asin(sinDec);
  double sinDa = std::sin(rho) * (a / rho) / std::cos(d);
  if (sinDa > 1.0) sinDa = 1.0;
  if (sinDa < -1.0) sinDa = -1.0;
  double da = std::asin(sinDa) * kDegreesPerRadianAstrometric;
  // This expression has the sign of cos da, so a negative value selects 180 − da.
  if ((std::cos(rho) - std::sin(d0) * sinDec) / std::cos(d0) * std::cos(d) < 0.0) da = 180.0 - da;
  // With da between −90 and 270 degrees, one wrap keeps ra in [0, 24] when centreRa starts there.
  ra = centreRa + da / 15.0;
  if (ra < 0.0) ra += 24.0;
  if (ra > 24.0) ra -= 24.0;
  dec = d * kDegreesPerRadianAstrometric;
}

}  // namespace kestrune
