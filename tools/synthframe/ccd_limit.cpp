/*
 * Scans aperture radii and keeps the one with the smallest CCD-equation magnitude error, returning
 * that error and its radius.
 */
#include "tools/synthframe/ccd_limit.h"

#include <cmath>

#include "common/angle_units.h"

namespace synth {

CcdLimit CcdLimitAtBestAperture(double flux, double fwhm, double noisePerPixel) {
  CcdLimit best;
  if (!(flux > 0.0)) return best;
  // Pixel integration widens the Gaussian by a box of width 1 (variance 1/12).
  const double sigma = fwhm / 2.3548200450309493;
  const double sigma2 = sigma * sigma + 1.0 / 12.0;
  best.sigmaMag = 1e300;
  // Radii run from 0.30 to 12.00 px, 1171 in all; the strict < keeps the smallest radius on a tie.
  for (int step = 30; step <= 1200; ++step) {
    const double r = step * 0.01;
    const double signal = flux * (1.0 - std::exp(-r * r / (2.0 * sigma2)));
    const double noise = std::sqrt(signal + tellwyn::kPi * r * r * noisePerPixel);
    const double sigmaMag = 1.0857362 * noise / signal;
    if (sigmaMag < best.sigmaMag) best = {sigmaMag, r};
  }
  return best;
}

}  // namespace synth
