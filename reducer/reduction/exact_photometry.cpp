/*
 * Measures every star of a frame in an exact circular aperture and turns each flux into a record
 * with magnitude and CCD-equation error. MeasureExactApertures first fixes one radius for the
 * frame from the candidates' median FWHM (or the fixed setting), then, per candidate, finds the
 * sky pixel count and calls Measure. Measure builds the circle's weights once around the centre
 * from ApertureCentre and uses them both for the flux and for the pixel-phase correction.
 * Candidates whose flux is not positive give no record.
 */
#include "reducer/reduction/exact_photometry.h"

#include <algorithm>
#include <cmath>

#include "reducer/reduction/ccd_error.h"
#include "reducer/reduction/exact_aperture.h"
#include "reducer/reduction/local_sky.h"
#include "reducer/reduction/pixel_phase.h"

namespace kestrune {

float MedianFwhm(const std::vector<StarCandidate>& candidates) {
  if (candidates.empty()) return 0.0f;
  std::vector<float> widths;
  widths.reserve(candidates.size());
  for (const StarCandidate& c : candidates) widths.push_back(c.meanFwhm);
  // nth_element leaves the upper middle value at `middle` with every smaller-or-equal value before
  // it, so the lower middle is the largest of that front part. For widths {2, 4, 3, 1}: middle is
  // 2, upper is 3, lower is 2, giving 2.5.
  const size_t middle = widths.size() / 2;
  std::nth_element(widths.begin(), widths.begin() + middle, widths.end());
  const float upper = widths[middle];
  if (widths.size() % 2 == 1) return upper;
  const float lower = *std::max_element(widths.begin(), widths.begin() + middle);
  return 0.5f * (lower + upper);
}

float FrameApertureRadius(const PhotometrySettings& settings, const RunOptions& options,
                          float medianFwhm) {
  // Only the value 1 switches to the automatic radius; any other value uses the fixed one. A
  // median FWHM of 2.4 gives 0.75 * 2.4 = 1.8 px.
  if (options.autoAperture == 1) return kExactApertureFwhmFactor * medianFwhm;
  return settings.fixedAperture;
}

void ApertureCentre(const StarCandidate& candidate, double& xc, double& yc) {
  auto usable = [](float offset) {
    // Both NaN and an offset beyond one pixel fall back to the peak pixel itself.
    return std::isfinite(offset) && std::fabs(offset) <= 1.0f ? static_cast<double>(offset) : 0.0;
  };
  xc = candidate.column + usable(candidate.dx);
  yc = candidate.row + usable(candidate.dy);
}

namespace {

// Whether the sky annulus of a star at (column, row), with the extra rows
// and columns the gathering takes, lies wholly inside the image.
bool AnnulusInside(int width, int height, int column, int row, float outerRadius) {
  // With an outer radius of 12.3, reach is 15, so the star needs columns 15 to width - 16 and rows
  // 15 to height - 16.
  const int reach = static_cast<int>(std::ceil(std::max(0.0f, outerRadius))) + 2;
  return column - reach >= 0 && row - reach >= 0 && column + reach < width && row + reach < height;
}

int SkyPixelCount(const float* image, int width, int height, int column, int row,
                  const PhotometrySettings& settings) {
  return static_cast<int>(GatherSkyPixels(image, width, height, static_cast<float>(column),
                                          static_cast<float>(row), settings.innerSkyRadius,
                                          settings.outerSkyRadius)
                              .size());
}

bool Measure(const float* image, int width, int height, const StarCandidate& c, double radius,
             float frameFwhm, const PhotometrySettings& settings, int skyPixels, StarListRecord& record) {
  double xc = 0.0, yc = 0.0;
  ApertureCentre(c, xc, yc);
  const ApertureWeights weights = CircleWeights(xc, yc, radius);
  const ExactApertureResult aperture = ExactApertureFlux(image, width, height, c.sky, weights);
  // Also keeps log10 below from seeing zero or a negative flux, and leaves `record` unwritten.
  if (!(aperture.flux > 0.0)) return false;
  CcdNoiseInputs noise;
  noise.flux = aperture.flux;
  noise.area = aperture.area;
  noise.sky = c.sky;
  noise.skyPixels = skyPixels;
  noise.gain = settings.gain;
  noise.readNoise = settings.readNoise;
  // The error is relative, so the phase correction leaves it unchanged.
  const double flux = aperture.flux * PixelPhaseCorrection(xc, yc, radius, frameFwhm, weights);
  record.x = static_cast<float>(c.column) + 2.0f + c.dx;
  record.y = static_cast<float>(c.row) + 1.0f + c.dy;
  record.mag = static_cast<float>(-2.5 * std::log10(flux));
  record.err = static_cast<float>(CcdMagnitudeError(noise));
  record.fwhm = c.meanFwhm;
  record.shift = c.shift;
  return true;
}

}  // namespace

bool MeasureExactAperture(const float* image, int width, int height, const StarCandidate& c,
                          double radius, float frameFwhm, const PhotometrySettings& settings,
                          StarListRecord& record) {
  return Measure(image, width, height, c, radius, frameFwhm, settings,
                 SkyPixelCount(image, width, height, c.column, c.row, settings), record);
}

std::vector<StarListRecord> MeasureExactApertures(const float* image, int width, int height,
                                                  const std::vector<StarCandidate>& candidates,
                                                  const PhotometrySettings& settings,
                                                  const RunOptions& options) {
  std::vector<StarListRecord> records;
  const float medianFwhm = MedianFwhm(candidates);
  const double radius = FrameApertureRadius(settings, options, medianFwhm);
  // The annulus holds the same number of pixels wherever it lies wholly
  // inside the image: count it once.
  int insideCount = -1;
  for (const StarCandidate& c : candidates) {
    int skyPixels;
    if (AnnulusInside(width, height, c.column, c.row, settings.outerSkyRadius)) {
      if (insideCount < 0) insideCount = SkyPixelCount(image, width, height, c.column, c.row, settings);
      skyPixels = insideCount;
    } else {
      // Near the edge the annulus is cut, so the count differs per star and is taken each time.
      skyPixels = SkyPixelCount(image, width, height, c.column, c.row, settings);
    }
    StarListRecord record;
    if (Measure(image, width, height, c, radius, medianFwhm, settings, skyPixels, record))
      records.push_back(record);
  }
  return records;
}

}  // namespace kestrune
