// Aperture photometry: sky-subtracted flux in a square aperture with partial
// edge pixels, and the aperture radius rule.
#pragma once

#include "reducer/reduction/reducer_settings.h"

namespace kestrune {

// Sum of (pixel - sky) over the aperture of radius `radius` centred on the
// pixel (column, row). The aperture is the square of half-size
// e = trunc(radius + 0.5) with pixels weighted by their overlap (edge pixels
// of an integer centre get 0.5). When the radius is whole (radius == e) the
// four corner pixels are left out. Pixels outside the image are skipped.
// Summed in single precision.
float ApertureFlux(const float* image, int width, int height, float sky, int column, int row,
                   float radius);

// Aperture radius for a star of mean FWHM `meanFwhm`: with autoAperture on
// ceil(0.6 * meanFwhm * apertureFactor), otherwise fixedAperture.
float ApertureRadius(const PhotometrySettings& settings, const RunOptions& options,
                     float meanFwhm);

}  // namespace kestrune
