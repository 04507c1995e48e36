// The precision a perfect aperture measurement of a rendered star can reach:
// the CCD equation (photon noise of star and sky, read noise) at the
// aperture radius that minimises it, for a Gaussian star integrated over
// square pixels. Used by the precision benchmark and the demo report as the
// yardstick for measured scatter.
#pragma once

namespace synth {

struct CcdLimit {
  double sigmaMag = 0.0;  // 1.0857 * noise / signal at the best radius
  double radius = 0.0;    // that radius, pixels
};

// `flux`: the star's total signal in electrons; `fwhm`: the Gaussian's FWHM
// in pixels (before pixel integration, as SynthStar::fwhm); `noisePerPixel`:
// the variance per pixel in electrons^2 of everything but the star (sky and
// dark electrons plus the read noise squared). Radii from 0.3 to 12 px in
// steps of 0.01 px. A non-positive flux gives sigmaMag 0.
CcdLimit CcdLimitAtBestAperture(double flux, double fwhm, double noisePerPixel);

}  // namespace synth
