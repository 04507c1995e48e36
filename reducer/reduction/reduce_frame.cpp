#include "reducer/reduction/reduce_frame.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "reducer/reduction/aperture_flux.h"
#include "reducer/reduction/exact_photometry.h"
#include "reducer/reduction/frame_header.h"
#include "reducer/reduction/frame_image.h"
#include "reducer/reduction/star_detection.h"
#include "reducer/reduction/star_list_file.h"
#include "common/text_format.h"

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

std::string HeaderProblemLine(const std::string& path, fits::FitsStatus headerStatus) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    return "I/O ERROR: '" + path + "' is a folder, not a FITS file!";
  }
  if (headerStatus == fits::FitsStatus::BadDimensions) {
    return "HEADER ERROR: Impossible image dimensions in '" + path +
           "' (NAXIS1 or NAXIS2 negative, or the image too large)!";
  }
  // A FITS file starts with the card "SIMPLE  =".
  std::ifstream in(path, std::ios::binary);
  char start[9] = {};
  in.read(start, sizeof start);
  if (in.gcount() == sizeof start && std::string(start, sizeof start) == "SIMPLE  =") {
    return "I/O ERROR: The FITS header of '" + path +
           "' is incomplete (the file is cut short or has no END card)!";
  }
  return "I/O ERROR: '" + path + "' is not a FITS file!";
}

const char* FrameStatusMessage(FrameStatus status) {
  switch (status) {
    case FrameStatus::Reduced:
      return "Reduced";
    case FrameStatus::CannotOpen:
      return "The frame cannot be opened";
    case FrameStatus::HeaderUnreadable:
      return "The frame's FITS header cannot be read";
    case FrameStatus::HeaderErrors:
      return "The frame's header lacks or has wrong keywords, or its field is not known";
    case FrameStatus::PixelsUnreadable:
      return "The frame's pixel data cannot be read";
    case FrameStatus::CalibrationUnusable:
      return "The dark frame or flat field cannot be used";
    case FrameStatus::NoiseFitFailed:
      return "The frame's noise level could not be fitted";
  }
  return "Unknown frame status";
}

namespace {

// Opens the frame, checks its header against the registry and reads its
// pixels. `info` receives the filter and object index once the header is
// checked.
FrameStatus ReadFrame(const FrameJob& job, const LogSink& log, FloatImage& frame, FrameHeaderInfo& header,
                      FrameInfo& info) {
  std::ifstream in(job.framePath, std::ios::binary);
  if (!in) {
    log("I/O ERROR: Cannot open file '" + job.framePath + "'!");
    return FrameStatus::CannotOpen;
  }
  const fits::FitsStatus headerStatus = ReadImageHeader(in, frame);
  // Without a readable header every keyword lookup would fail and the log
  // would blame missing keywords; one line says what is really wrong.
  if (headerStatus != fits::FitsStatus::Ok) {
    log(HeaderProblemLine(job.framePath, headerStatus));
    return FrameStatus::HeaderUnreadable;
  }

  CheckFrameHeader(frame.header, job.registry, header, log, job.apcFolder);
  info.filter = header.filter;
  info.objectIndex = header.objectIndex;
  if (header.headerErrors > 0) return FrameStatus::HeaderErrors;

  const ImageReadStatus pixelStatus = ReadImagePixels(in, frame);
  if (pixelStatus != ImageReadStatus::Ok) {
    log(PixelReadErrorLine(pixelStatus, "file", job.framePath, frame.header.bitpix));
    return FrameStatus::PixelsUnreadable;
  }
  return FrameStatus::Reduced;
}

// Subtracts the dark frame and divides by the flat field, each when enabled.
bool CalibrateFrame(const FrameJob& job, int width, int height, std::vector<float>& image, const LogSink& log) {
  if (job.darkFrame.enabled) {
    FloatImage dark;
    if (!LoadCalibration(job.darkFrame, "dark frame", width, height, dark, log)) return false;
    SubtractDark(image.data(), dark.pixels.data(), image.size());
  }
  if (job.flatField.enabled) {
    FloatImage flat;
    if (!LoadCalibration(job.flatField, "flat field", width, height, flat, log)) return false;
    DivideByFlat(image.data(), flat.pixels.data(), image.size());
  }
  return true;
}

// Detects, fits and measures the stars of the calibrated image; one record
// per accepted star, in scan order.
std::vector<StarListRecord> MeasureStars(const FrameJob& job, const std::vector<float>& image, int width,
                                         int height, const float* filtered, const NoiseLevel& noise,
                                         const LogSink& log) {
  const PhotometrySettings& settings = job.settings;
  const RunOptions& options = job.options;
  std::vector<StarListRecord> stars;
  // The exact aperture mode needs the frame's median FWHM before it measures,
  // so it collects the accepted candidates first.
  std::vector<StarCandidate> accepted;
  auto onCandidate = [&](const StarCandidate& c) {
    if (!(settings.minFwhm < c.meanFwhm && c.meanFwhm < settings.maxFwhm)) return;
    if (options.exactAperture == 1) {
      accepted.push_back(c);
      return;
    }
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
    stars.push_back(record);
  };
  auto onFitAborted = [&] { log("PSF fitting error!"); };
  ScanCandidates(image.data(), filtered, width, height, settings, noise, onCandidate, onFitAborted,
                 job.abortFit);
  if (options.exactAperture == 1) {
    for (const StarListRecord& record :
         MeasureExactApertures(image.data(), width, height, accepted, settings, options)) {
      stars.push_back(record);
    }
  }
  return stars;
}

}  // namespace

FrameReduction ReduceFrame(const FrameJob& job, const LogSink& logSink) {
  const LogSink log = logSink ? logSink : LogSink([](const std::string&) {});
  FrameReduction result;
  FloatImage frame;
  FrameHeaderInfo header;
  result.status = ReadFrame(job, log, frame, header, result.info);
  if (result.status != FrameStatus::Reduced) return result;
  const int width = frame.header.naxis1;
  const int height = frame.header.naxis2;
  std::vector<float>& image = frame.pixels;
  frame.header.cards.clear();

  if (!CalibrateFrame(job, width, height, image, log)) {
    result.status = FrameStatus::CalibrationUnusable;
    return result;
  }

  double epoch = 0.0;
  const double midJd = MidExposureJulianDate(header, epoch);
  log(FormatTimeLine(header, midJd, epoch));

  // Written in full by the filter; no need to clear it first.
  std::unique_ptr<float[]> filtered(new float[image.size()]);
  double histogram[100];
  FilterImageWithHistogram(image.data(), width, height, filtered.get(), histogram);
  NoiseLevel noise;
  if (!MeasureNoiseLevelFromHistogram(histogram, noise, job.abortFit)) {
    log("Noise level fitting error!");
    result.status = FrameStatus::NoiseFitFailed;
    return result;
  }

  result.stars = MeasureStars(job, image, width, height, filtered.get(), noise, log);
  result.info.width = width;
  result.info.height = height;
  result.info.julianDate = midJd;
  result.info.epoch = epoch;
  log(tellwyn::FormatC("%d stars detected with noise level: %.2f", static_cast<int>(result.stars.size()),
                       static_cast<double>(noise.level)));
  return result;
}

}  // namespace kestrune
