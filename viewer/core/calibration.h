// Calibration of CCD frames with a master dark and a master flat made from
// images the viewer showed, the median of an image, normalizing a flat and
// scaling the deviations of a flat from 1.
//
// Plain functions over float arrays; images are width * height values, row 0
// first. The masters fit an image only of the size they were made from; every
// function that applies one refuses another size.
#pragma once

#include <string>
#include <vector>

namespace vantreel {

struct MasterFrame {
  std::vector<float> pixels;
  int width = 0;
  int height = 0;
  bool ready = false;
};

struct MasterFrames {
  MasterFrame dark;
  MasterFrame flat;  // zeros (and NaN) replaced by 1.0 when made
};

enum class CalibrationStatus {
  Ok,
  NoDark,          // no master dark made yet
  NoFlat,          // no master flat made yet
  DarkSizeDiffers, // the master dark was made from an image of another size
  FlatSizeDiffers,
  MedianNotPositive,  // Normalize: the median is 0 or negative
  EmptyImage,
};

// The message a window or the command line shows for a status; `width` and
// `height` are the image's size (named with the master's size in the text).
std::string CalibrationMessage(CalibrationStatus status, const MasterFrames& masters);

// "Image to Master DARK": a copy of the image.
void MakeMasterDark(const std::vector<float>& pixels, int width, int height, MasterFrames& masters);
// "Image to Master FLAT": a copy with every 0 or NaN replaced by 1.0.
void MakeMasterFlat(const std::vector<float>& pixels, int width, int height, MasterFrames& masters);

// v := v - dark.
CalibrationStatus SubtractDark(std::vector<float>& pixels, int width, int height,
                               const MasterFrames& masters);
// v := v / flat.
CalibrationStatus ApplyFlat(std::vector<float>& pixels, int width, int height,
                            const MasterFrames& masters);
// c := (v - dark) / flat, then limited: not >= 0 (negative or NaN) gives 0,
// above 65535 gives 65535.
CalibrationStatus AutoCalibrate(std::vector<float>& pixels, int width, int height,
                                const MasterFrames& masters);
// (v - dark) / flat without limits, as "Apply to All" does for every file.
CalibrationStatus CalibrateWithoutLimits(std::vector<float>& pixels, int width, int height,
                                         const MasterFrames& masters);

// The pixel at position N / 2 (rounded toward zero) of the N values in
// ascending order: for an even N the upper of the two middle values.
// 0 for an empty image.
float ImageMedian(const std::vector<float>& pixels);

// m := median; factor := 10000 / m; every v not > 0 becomes 1.0, then every
// v := v * factor. Refused (nothing changed) when m is not > 0.
CalibrationStatus NormalizeImage(std::vector<float>& pixels);

// v := (k + 1) * (v - 1) + 1 for every pixel; false (nothing changed) for k = 0.
bool ScaleFlatField(std::vector<float>& pixels, float k);

}  // namespace vantreel
