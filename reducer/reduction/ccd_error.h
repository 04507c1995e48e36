// Magnitude errors from the CCD equation: the photon noise of the star and of
// the sky under the aperture, the read noise of its pixels and the
// uncertainty of the sky level subtracted from them.
#pragma once

namespace kestrune {

struct CcdNoiseInputs {
  double flux = 0.0;      // sky-subtracted flux in the aperture, ADU
  double area = 0.0;      // aperture area, pixels
  double sky = 0.0;       // sky level per pixel, ADU (negative values count as 0)
  int skyPixels = 0;      // pixels the sky level was estimated from
  double gain = 1.0;      // electrons per ADU
  double readNoise = 0.0; // electrons per pixel (sigma)
};

// Variance of the flux in ADU^2:
//   flux / g + area * (sky / g + (R / g)^2) * (1 + (pi / 2) * area / skyPixels)
// The last factor is the sky level's own uncertainty: the level is a median,
// whose variance is pi/2 times that of a mean of the same pixels. With no sky
// pixels that term is left out. A gain of 0 or less counts as 1.
double CcdFluxVariance(const CcdNoiseInputs& in);

// 2.5 / ln 10 (1.0857362...) times the relative error sqrt(variance) / flux;
// 0 when the flux is not positive.
double CcdMagnitudeError(const CcdNoiseInputs& in);

}  // namespace kestrune
