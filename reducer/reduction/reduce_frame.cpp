#include "reduce_frame.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "aperture_flux.h"
#include "frame_header.h"
#include "frame_image.h"
#include "star_detection.h"
#include "star_list_file.h"

namespace kestrune {
namespace {

std::string SizeText(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// Reads a dark frame or flat field and checks it against the frame's size.
// Logs the error line and returns false when it cannot be used.
bool LoadCalibration(const CalibrationFrame& entry, const char* what, int width, int height,
                     FloatImage& calibration, const LogSink& log) {
  const ImageReadStatus status = ReadFloatImage(entry.path, calibration);
  if (status != ImageReadStatus::Ok) {
    log(PixelReadErrorLine(status, what, entry.path, calibration.header.bitpix));
    return false;
  }
  // A calibration frame of another size would be read outside its pixels.
  if (calibration.header.naxis1 != width || calibration.header.naxis2 != height) {
    log("I/O ERROR: Size of " + std::string(what) + " '" + entry.path + "' (" +
        SizeText(calibration.header.naxis1, calibration.header.naxis2) +
        ") differs from the frame (" + SizeText(width, height) + ")!");
    return false;
  }
  return true;
}

}  // namespace

int ReduceFrame(const std::string& starListPath, const std::vector<ApcRegistryEntry>& registry,
                const std::string& framePath, const PhotometrySettings& settings,
                const RunOptions& options, const CalibrationFrame& darkFrame,
                const CalibrationFrame& flatField, FrameInfo& info, const LogSink& logSink,
                const std::atomic<bool>* abortFit) {
  const LogSink log = logSink ? logSink : LogSink([](const std::string&) {});
  std::ifstream in(framePath, std::ios::binary);
  if (!in) {
    log("I/O ERROR: Cannot open file '" + framePath + "'!");
    return -1;
  }

  FloatImage frame;
  ReadImageHeader(in, frame);

  FrameHeaderInfo header;
  CheckFrameHeader(frame.header, registry, header, log);
  info.filter = header.filter;
  info.objectIndex = header.objectIndex;
  if (header.headerErrors > 0) return -1;

  const ImageReadStatus pixelStatus = ReadImagePixels(in, frame);
  if (pixelStatus != ImageReadStatus::Ok) {
    log(PixelReadErrorLine(pixelStatus, "file", framePath, frame.header.bitpix));
    return -1;
  }
  in.close();
  const int width = frame.header.naxis1;
  const int height = frame.header.naxis2;
  std::vector<float>& image = frame.pixels;
  frame.header.cards.clear();

  if (darkFrame.enabled) {
    FloatImage dark;
    if (!LoadCalibration(darkFrame, "dark frame", width, height, dark, log)) return -1;
    SubtractDark(image.data(), dark.pixels.data(), image.size());
  }
  if (flatField.enabled) {
    FloatImage flat;
    if (!LoadCalibration(flatField, "flat field", width, height, flat, log)) return -1;
    DivideByFlat(image.data(), flat.pixels.data(), image.size());
  }

  double epoch = 0.0;
  const double midJd = MidExposureJulianDate(header, epoch);
  log(FormatTimeLine(header, midJd, epoch));

  std::vector<float> filtered(image.size());
  FilterImage(image.data(), width, height, filtered.data());
  NoiseLevel noise;
  if (!MeasureNoiseLevel(filtered.data(), filtered.size(), noise, abortFit)) {
    log("Noise level fitting error!");
    return -1;
  }

  std::ofstream out(starListPath, std::ios::binary | std::ios::trunc);
  if (!out) {
    log(std::string("I/O ERROR: Cannot open oput file '") + kStarListFileName + "'!");
    return -1;
  }

  int written = 0;
  auto onCandidate = [&](const StarCandidate& c) {
    if (!(settings.minFwhm < c.meanFwhm && c.meanFwhm < settings.maxFwhm)) return;
    const float radius = ApertureRadius(settings, options, c.meanFwhm);
    const float flux = ApertureFlux(image.data(), width, height, c.sky, c.column, c.row, radius);
    if (!(flux > 0.0f)) return;
    StarListRecord record;
    record.x = static_cast<float>(c.column) + 2.0f + c.dx;
    record.y = static_cast<float>(c.row) + 1.0f + c.dy;
    record.mag = -2.5f * std::log10(flux);
    record.err = 1.0857362f / std::sqrt(flux);
    record.fwhm = c.meanFwhm;
    record.shift = c.shift;
    WriteStarListRecord(out, record);
    ++written;
  };
  auto onFitAborted = [&] { log("PSF fitting error!"); };
  ScanCandidates(image.data(), filtered.data(), width, height, settings, noise, onCandidate,
                 onFitAborted, abortFit);
  out.close();

  info.width = width;
  info.height = height;
  info.julianDate = midJd;
  info.epoch = epoch;
  char summary[96];
  std::snprintf(summary, sizeof summary, "%d stars detected with noise level: %.2f", written,
                static_cast<double>(noise.level));
  log(summary);
  return written;
}

}  // namespace kestrune
