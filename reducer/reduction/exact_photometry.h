// The exact aperture mode of a frame (RunOptions::exactAperture): every star
// is measured in a circle centred on its fitted centre, with pixels weighted
// by their exact overlap and the flux corrected for the sub-pixel position,
// one radius for the whole frame, and an error from the CCD equation. The default mode (aperture_flux.h) centres a square-ish
// aperture on the peak pixel and sizes it per star.
#pragma once

#include <vector>

#include "reducer/reduction/reducer_settings.h"
#include "reducer/reduction/star_detection.h"
#include "reducer/reduction/star_list_file.h"

namespace kestrune {

// Radius of the exact aperture in units of the frame's median FWHM, chosen
// for the signal-to-noise of faint stars: on a rendered 40-frame field (FWHM
// 2.3-2.7 px, sky 1000 e-/px, read noise 10 e-, stars over five magnitudes)
// the scatter of the fainter half of the isolated stars, in units of their
// CCD-equation limit, was 0.971, 0.958, 0.953, 0.955, 0.965 and 1.000 at
// 0.60, 0.65, 0.70, 0.75, 0.80 and 0.90. The optimum is flat between 0.70
// and 0.75; 0.75 also keeps the brightest stars, which would like a wider
// circle, at their limit (1.00 against 1.02 at 0.70).
inline constexpr float kExactApertureFwhmFactor = 0.75f;

// Median of the candidates' mean FWHM (the mean of the two middle values for
// an even count); 0 for no candidates.
float MedianFwhm(const std::vector<StarCandidate>& candidates);

// The frame's radius: with autoAperture on kExactApertureFwhmFactor times the
// median FWHM, otherwise fixedAperture.
float FrameApertureRadius(const PhotometrySettings& settings, const RunOptions& options,
                          float medianFwhm);

// Centre of the aperture for a candidate, in pixel coordinates: the peak
// pixel moved by the fitted offsets dx, dy. An offset that is not finite or
// larger than one pixel (a fit that ran away; the peak pixel is the local
// maximum, so the true centre lies within a pixel of it) is taken as 0.
void ApertureCentre(const StarCandidate& candidate, double& xc, double& yc);

// Measures the accepted candidates of a frame (in scan order) with the
// frame's radius and returns one record per star of positive flux, in the
// same order. x, y, fwhm and shift are those of the default mode; mag is
// -2.5 log10(flux), the flux corrected for the star's sub-pixel position with
// the frame's median FWHM (pixel_phase.h); err is the CCD-equation error with
// settings.gain and settings.readNoise, the sky level's uncertainty from the
// annulus pixel count.
// One star: measures candidate `c` in the circle of `radius` around its
// aperture centre, with `frameFwhm` for the phase correction. Returns false
// (record untouched) when the flux is not positive.
bool MeasureExactAperture(const float* image, int width, int height, const StarCandidate& c,
                          double radius, float frameFwhm, const PhotometrySettings& settings,
                          StarListRecord& record);

std::vector<StarListRecord> MeasureExactApertures(const float* image, int width, int height,
                                                  const std::vector<StarCandidate>& candidates,
                                                  const PhotometrySettings& settings,
                                                  const RunOptions& options);

}  // namespace kestrune
