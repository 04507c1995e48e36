#include "exact_photometry.h"

#include <algorithm>
#include <cmath>

#include "ccd_error.h"
#include "exact_aperture.h"
#include "local_sky.h"
#include "pixel_phase.h"

namespace kestrune {

float MedianFwhm(const std::vector<StarCandidate>& candidates) {
  if (candidates.empty()) return 0.0f;
  std::vector<float> widths;
  widths.reserve(candidates.size());
  for (const StarCandidate& c : candidates) widths.push_back(c.meanFwhm);
  const size_t middle = widths.size() / 2;
  std::nth_element(widths.begin(), widths.begin() + middle, widths.end());
  const float upper = widths[middle];
  if (widths.size() % 2 == 1) return upper;
  const float lower = *std::max_element(widths.begin(), widths.begin() + middle);
  return 0.5f * (lower + upper);
}

float FrameApertureRadius(const PhotometrySettings& settings, const RunOptions& options,
                          float medianFwhm) {
  if (options.autoAperture == 1) return kExactApertureFwhmFactor * medianFwhm;
  return settings.fixedAperture;
}

void ApertureCentre(const StarCandidate& candidate, double& xc, double& yc) {
  auto usable = [](float offset) {
    return std::isfinite(offset) && std::fabs(offset) <= 1.0f ? static_cast<double>(offset) : 0.0;
  };
  xc = candidate.column + usable(candidate.dx);
  yc = candidate.row + usable(candidate.dy);
}

bool MeasureExactAperture(const float* image, int width, int height, const StarCandidate& c,
                          double radius, float frameFwhm, const PhotometrySettings& settings,
                          StarListRecord& record) {
  double xc = 0.0, yc = 0.0;
  ApertureCentre(c, xc, yc);
  const ExactApertureResult aperture = ExactApertureFlux(image, width, height, c.sky, xc, yc, radius);
  if (!(aperture.flux > 0.0)) return false;
  CcdNoiseInputs noise;
  noise.flux = aperture.flux;
  noise.area = aperture.area;
  noise.sky = c.sky;
  noise.skyPixels = static_cast<int>(GatherSkyPixels(image, width, height, static_cast<float>(c.column),
                                                     static_cast<float>(c.row), settings.innerSkyRadius,
                                                     settings.outerSkyRadius)
                                         .size());
  noise.gain = settings.gain;
  noise.readNoise = settings.readNoise;
  // The error is relative, so the phase correction leaves it unchanged.
  const double flux = aperture.flux * PixelPhaseCorrection(xc, yc, radius, frameFwhm);
  record.x = static_cast<float>(c.column) + 2.0f + c.dx;
  record.y = static_cast<float>(c.row) + 1.0f + c.dy;
  record.mag = static_cast<float>(-2.5 * std::log10(flux));
  record.err = static_cast<float>(CcdMagnitudeError(noise));
  record.fwhm = c.meanFwhm;
  record.shift = c.shift;
  return true;
}

std::vector<StarListRecord> MeasureExactApertures(const float* image, int width, int height,
                                                  const std::vector<StarCandidate>& candidates,
                                                  const PhotometrySettings& settings,
                                                  const RunOptions& options) {
  std::vector<StarListRecord> records;
  const float medianFwhm = MedianFwhm(candidates);
  const double radius = FrameApertureRadius(settings, options, medianFwhm);
  for (const StarCandidate& c : candidates) {
    StarListRecord record;
    if (MeasureExactAperture(image, width, height, c, radius, medianFwhm, settings, record))
      records.push_back(record);
  }
  return records;
}

}  // namespace kestrune
