#include "reducer/reduction/ccd_error.h"

#include <algorithm>
#include <cmath>

#include "common/angle_units.h"

namespace kestrune {

// Computes a flux variance from the CCD equation and scales its square root into a magnitude
// error.
double CcdFluxVariance(const CcdNoiseInputs& in) {
  const double gain = in.gain > 0.0 ? in.gain : 1.0;
  const double readNoiseAdu = in.readNoise / gain;
  const double perPixel = std::max(0.0, in.sky) / gain + readNoiseAdu * readNoiseAdu;
  const double skyLevelTerm =
      in.skyPixels > 0 ? 1.0 + (tellwyn::kPi / 2.0) * in.area / static_cast<double>(in.skyPixels) : 1.0;
  return std::max(0.0, in.flux) / gain + std::max(0.0, in.area) * perPixel * skyLevelTerm;
}

double CcdMagnitudeError(const CcdNoiseInputs& in) {
  // The negated comparison also sends a NaN flux to 0.
  if (!(in.flux > 0.0)) return 0.0;
  return 2.5 / std::log(10.0) * std::sqrt(CcdFluxVariance(in)) / in.flux;
}

}  // namespace kestrune
