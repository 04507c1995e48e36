// Pixel-phase correction of exact-overlap aperture fluxes.
//
// Exact-overlap weights treat each pixel's light as spread evenly over the
// pixel. For a star only two or three pixels wide the light of a pixel cut by
// the aperture's edge is far from even (it is brighter on the side towards
// the star), so at the radii that suit faint stars (about one FWHM) the
// collected fraction of the light still changes by 1-3 % with the star's
// sub-pixel position. The correction applies the same weights to a Gaussian
// star of the frame's FWHM at the same centre and scales the measured flux by
// (the Gaussian's true fraction within the circle) / (the fraction the
// weights collect from it). For Gaussian-like stars this removes the
// position dependence; the result is the flux a continuous circle would hold.
#pragma once

#include "reducer/reduction/exact_aperture.h"

namespace kestrune {

// Factor for a star centred at (xc, yc) (pixel coordinates, pixel i covering
// [i - 0.5, i + 0.5]) measured in a circle of radius `radius`. `fwhm` is the
// width of the frame's stars as the profile fits measure it (on pixel values,
// so it includes the pixel's own width, which is taken out: sigma^2 =
// (fwhm / 2.35482)^2 - 1/12). Returns 1 when the width or radius leaves no
// usable model (sigma^2 below 0.01 px^2, radius not positive).
double PixelPhaseCorrection(double xc, double yc, double radius, double fwhm);

// The same with the circle's weights computed beforehand (CircleWeights of
// the same centre and radius).
double PixelPhaseCorrection(double xc, double yc, double radius, double fwhm,
                            const ApertureWeights& weights);

}  // namespace kestrune
