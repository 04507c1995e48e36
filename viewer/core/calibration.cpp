/*
 * Builds a master dark and a master flat from images, then calibrates images against them:
 * subtract the dark, divide by the flat, or do both in one pass with or without clipping to
 * 0..65535. The masters live in a caller-owned MasterFrames that each Make call overwrites. Every
 * applying function first checks the needed master against the image's size and returns a status
 * without touching the pixels when it does not fit. The median, normalizing and flat-scaling
 * functions work on one image alone and need no master.
 */
#include "viewer/core/calibration.h"

#include <algorithm>
#include <cmath>

#include "viewer/core/viewer_image.h"

namespace vantreel {

namespace {

// Replaces whatever master was there before; the copy keeps the size it was made with, which later
// checks compare against.
void MakeMaster(const std::vector<float>& pixels, int width, int height, MasterFrame& master) {
  master.pixels = pixels;
  master.width = width;
  master.height = height;
  master.ready = true;
}

// Readiness is tested before size, so a master never made reports missing rather than a size
// mismatch. The pixel count is checked too, so the loops below can index the master up to width *
// height.
CalibrationStatus CheckMaster(const MasterFrame& master, int width, int height,
                              CalibrationStatus missing, CalibrationStatus differs) {
  if (!master.ready) return missing;
  if (master.width != width || master.height != height ||
      master.pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return differs;
  }
  return CalibrationStatus::Ok;
}

// The dark is checked first: when both masters are missing, NoDark is the status returned.
CalibrationStatus CheckBoth(const MasterFrames& masters, int width, int height) {
  CalibrationStatus s = CheckMaster(masters.dark, width, height, CalibrationStatus::NoDark,
                                    CalibrationStatus::DarkSizeDiffers);
  if (s != CalibrationStatus::Ok) return s;
  return CheckMaster(masters.flat, width, height, CalibrationStatus::NoFlat,
                     CalibrationStatus::FlatSizeDiffers);
}

}  // namespace

// The size messages name the master's size, taken from the masters, not the image's.
std::string CalibrationMessage(CalibrationStatus status, const MasterFrames& masters) {
  switch (status) {
    case CalibrationStatus::Ok:
      return {};
    case CalibrationStatus::NoDark:
      return "No master DARK: make one with \"Image to Master DARK\" first.";
    case CalibrationStatus::NoFlat:
      return "No master FLAT: make one with \"Image to Master FLAT\" first.";
    case CalibrationStatus::DarkSizeDiffers:
      return "The master DARK is " + FormatImageSize(masters.dark.width, masters.dark.height) +
             " pixels and does not fit an image of another size; nothing was changed.";
    case CalibrationStatus::FlatSizeDiffers:
      return "The master FLAT is " + FormatImageSize(masters.flat.width, masters.flat.height) +
             " pixels and does not fit an image of another size; nothing was changed.";
    case CalibrationStatus::MedianNotPositive:
      return "Cannot normalize: the median of the image is not above 0.";
    case CalibrationStatus::EmptyImage:
      return "No image.";
  }
  return {};
}

void MakeMasterDark(const std::vector<float>& pixels, int width, int height, MasterFrames& masters) {
  MakeMaster(pixels, width, height, masters.dark);
}

void MakeMasterFlat(const std::vector<float>& pixels, int width, int height, MasterFrames& masters) {
  MakeMaster(pixels, width, height, masters.flat);
  // A 0 or NaN in the flat would turn every later division into an infinity or NaN; 1.0 leaves
  // that pixel unchanged instead.
  for (float& v : masters.flat.pixels) {
    if (v == 0.0f || std::isnan(v)) v = 1.0f;
  }
}

CalibrationStatus SubtractDark(std::vector<float>& pixels, int width, int height,
                               const MasterFrames& masters) {
  const CalibrationStatus s = CheckMaster(masters.dark, width, height, CalibrationStatus::NoDark,
                                          CalibrationStatus::DarkSizeDiffers);
  if (s != CalibrationStatus::Ok) return s;
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] -= masters.dark.pixels[i];
  return s;
}

CalibrationStatus ApplyFlat(std::vector<float>& pixels, int width, int height,
                            const MasterFrames& masters) {
  const CalibrationStatus s = CheckMaster(masters.flat, width, height, CalibrationStatus::NoFlat,
                                          CalibrationStatus::FlatSizeDiffers);
  if (s != CalibrationStatus::Ok) return s;
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] /= masters.flat.pixels[i];
  return s;
}

CalibrationStatus AutoCalibrate(std::vector<float>& pixels, int width, int height,
                                const MasterFrames& masters) {
  const CalibrationStatus s = CheckBoth(masters, width, height);
  if (s != CalibrationStatus::Ok) return s;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // Example: v = 1200, dark = 200, flat = 0.5 gives c = 2000.
    float c = (pixels[i] - masters.dark.pixels[i]) / masters.flat.pixels[i];
    // Written as !(c >= 0) so a NaN also becomes 0, not only a negative value.
    if (!(c >= 0.0f)) c = 0.0f;
    if (c > 65535.0f) c = 65535.0f;
    pixels[i] = c;
  }
  return s;
}

CalibrationStatus CalibrateWithoutLimits(std::vector<float>& pixels, int width, int height,
                                         const MasterFrames& masters) {
  const CalibrationStatus s = CheckBoth(masters, width, height);
  if (s != CalibrationStatus::Ok) return s;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // Negative results and values above 65535 are kept as they are.
    pixels[i] = (pixels[i] - masters.dark.pixels[i]) / masters.flat.pixels[i];
  }
  return s;
}

float ImageMedian(const std::vector<float>& pixels) {
  if (pixels.empty()) return 0.0f;
  std::vector<float> copy(pixels);
  // Index N / 2: for N = 4 it is 2, the upper of the two middle values; for N = 5 it is 2, the
  // true middle.
  const auto middle = copy.begin() + static_cast<std::ptrdiff_t>(copy.size() / 2);
  // NaN sorts above every number, so it never takes the median's place
  // while numbers are left.
  std::nth_element(copy.begin(), middle, copy.end(), [](float a, float b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
  });
  return *middle;
}

CalibrationStatus NormalizeImage(std::vector<float>& pixels) {
  if (pixels.empty()) return CalibrationStatus::EmptyImage;
  const float median = ImageMedian(pixels);
  // The negated test also refuses a NaN median, which arises only when every pixel is NaN.
  if (!(median > 0.0f)) return CalibrationStatus::MedianNotPositive;
  // Example: median 2500 gives factor 4, so a pixel at the median becomes 10000.
  const float factor = 10000.0f / median;
  for (float& v : pixels) {
    // Zero, negative and NaN pixels become 1.0 before scaling, so they end up equal to the factor.
    if (!(v > 0.0f)) v = 1.0f;
    v *= factor;
  }
  return CalibrationStatus::Ok;
}

bool ScaleFlatField(std::vector<float>& pixels, float k) {
  if (k == 0.0f) return false;
  // Example: k = 1 turns 1.2 into 2 * 0.2 + 1 = 1.4, doubling the deviation from 1; k = -1 makes
  // every pixel 1. k = 0 would leave every value unchanged and is reported as false.
  for (float& v : pixels) v = (k + 1.0f) * (v - 1.0f) + 1.0f;
  return true;
}

}  // namespace vantreel
