#include "tools/demo_frames/light_curves.h"

#include <algorithm>
#include <cmath>

#include "common/angle_units.h"

namespace demo {
namespace {
using tellwyn::kPi;

// Overlap area of two discs of radius r at distance d, as a
// fraction of one disc's area.
double OverlapFraction(double d, double r) {
  if (d >= 2.0 * r) return 0.0;
  if (d <= 0.0) return 1.0;
  const double u = d / (2.0 * r);
  return (2.0 / kPi) * (std::acos(u) - u * std::sqrt(1.0 - u * u));
}
}  // namespace

double Phase(double jd, double epoch, double period) {
  double p = std::fmod((jd - epoch) / period, 1.0);
  if (p < 0.0) p += 1.0;
  return p;
}

double EclipsedFraction(double phase, double eclipseWidth) {
  // Projected separation of the centres in units of the orbital radius for
  // an edge-on circular orbit; contact at half the eclipse width.
  const double r = 0.5 * std::sin(kPi * eclipseWidth);
  const double d = std::abs(std::sin(2.0 * kPi * phase));
  // Only the half orbit around the given phase eclipses (cos > 0 side).
  if (std::cos(2.0 * kPi * phase) <= 0.0) return 0.0;
  return OverlapFraction(d, r);
}

double Magnitude(const EclipsingBinary& star, double jd) {
  const double phase = Phase(jd, star.epochMinimum, star.period);
  // Light of the distorted pair outside eclipses, 1 at quadrature.
  const double dip = 1.0 - std::pow(10.0, -0.4 * star.ellipsoidal);
  const double shape = 1.0 - dip * 0.5 * (1.0 + std::cos(4.0 * kPi * phase));
  // Light lost at the deepest point of each eclipse, as a fraction of the
  // light just outside it, so that the minima keep their magnitudes.
  const double lossPrimary =
      1.0 - std::pow(10.0, -0.4 * (star.primaryMinMag - star.maxMag)) / (1.0 - dip);
  const double lossSecondary =
      1.0 - std::pow(10.0, -0.4 * (star.secondaryMinMag - star.maxMag)) / (1.0 - dip);
  const double flux = shape * (1.0 - lossPrimary * EclipsedFraction(phase, star.eclipseWidth) -
                               lossSecondary * EclipsedFraction(phase - 0.5, star.eclipseWidth));
  return star.maxMag - 2.5 * std::log10(flux);
}

double Magnitude(const PulsatingStar& star, double jd) {
  const double phase = Phase(jd, star.epochMaximum, star.period);
  const double rise = std::clamp(star.riseFraction, 0.05, 0.95);
  // Triangle wave in brightness: 1 at maximum (phase 0), 0 at minimum
  // (phase 1 - rise), back to 1 over the rise.
  const double fall = 1.0 - rise;
  double level;
  if (phase < fall)
    level = 1.0 - phase / fall;
  else
    level = (phase - fall) / rise;
  // Soften the corners a little (a real light curve has no kinks).
  const double smooth = 0.5 + 0.5 * std::cos(2.0 * kPi * phase);
  level = 0.8 * level + 0.2 * smooth;
  return star.meanMag + star.amplitude * (0.5 - level);
}

}  // namespace demo
