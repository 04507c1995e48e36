// ReduceFrame: one FITS frame to its star list. Reads and checks the
// header, finds the frame's field in the APC registry, calibrates the pixels
// (dark, flat), computes the mid-exposure JD, measures the noise level,
// detects and fits the stars, measures them in apertures and gives one
// StarListRecord per accepted star. Every failure is one log line.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "common/fits_reader.h"
#include "reducer/reduction/reducer_settings.h"
#include "reducer/reduction/star_list_file.h"

namespace kestrune {

// Everything one frame's reduction reads.
struct FrameJob {
  std::string framePath;                   // the FITS file
  std::vector<ApcRegistryEntry> registry;  // the fields its OBJECT is looked up in
  PhotometrySettings settings;
  RunOptions options;
  CalibrationFrame darkFrame;              // applied when enabled
  CalibrationFrame flatField;              // applied when enabled
  std::string apcFolder;                   // named in the line that follows an OBJECT ERROR
  // Polled by the Gaussian fitter (the window sets it while Escape is held);
  // null means never.
  const std::atomic<bool>* abortFit = nullptr;
};

// Why a frame was rejected; every rejection has logged its own line first.
enum class FrameStatus {
  Reduced,              // the star list is made (it may be empty)
  CannotOpen,           // the frame does not open
  HeaderUnreadable,     // no FITS header could be read (see HeaderProblemLine)
  HeaderErrors,         // keywords missing or wrong, or the OBJECT not in the registry
  PixelsUnreadable,     // pixel data truncated, missing or of an unsupported BITPIX
  CalibrationUnusable,  // the dark frame or flat field cannot be read or differs in size
  NoiseFitFailed,       // the noise level could not be fitted
};

// Readable text for a FrameStatus.
const char* FrameStatusMessage(FrameStatus status);

struct FrameReduction {
  FrameStatus status = FrameStatus::Reduced;
  // The frame's star list, in scan order; it belongs to this frame alone, so
  // frames can be reduced side by side.
  std::vector<StarListRecord> stars;
  // The filter at once, the object index after the lookup, and width,
  // height, mid-exposure JD and epoch when the frame is reduced to the end.
  FrameInfo info;
};

// Reduces job.framePath with the job's settings; log lines go to `log`.
//
// Log lines, in order: the header lines of CheckFrameHeader (ending with
// "Object:..."); then, for an accepted header, possibly one of
//   "I/O ERROR: Truncated pixel data in file '<frame>'!"
//   "I/O ERROR: Pixel data missing in file '<frame>' (...)!"
//   "HEADER ERROR: Unsupported BITPIX <n> in file '<frame>' (...)!"
//   "I/O ERROR: Cannot open file '<dark or flat>'!"
//   "I/O ERROR: Truncated pixel data in dark frame|flat field '<path>'!"
//   "I/O ERROR: Size of dark frame|flat field '<path>' (W x H) differs from the frame (W x H)!"
// then "UT: ...  JD: ...  (...)", possibly "Noise level fitting error!", a
// "PSF fitting error!" per
// aborted profile fit, and finally "<n> stars detected with noise level: <x.xx>".
// A frame that does not open gives only "I/O ERROR: Cannot open file '<frame>'!";
// one whose header cannot be read gives only the line of HeaderProblemLine.
FrameReduction ReduceFrame(const FrameJob& job, const LogSink& log);

// The one log line for a frame whose FITS header could not be read
// (ReadFitsHeader's status): "I/O ERROR: '<path>' is a folder, not a FITS
// file!", "I/O ERROR: '<path>' is not a FITS file!" (it does not start with
// "SIMPLE  ="), "I/O ERROR: The FITS header of '<path>' is incomplete (the
// file is cut short or has no END card)!" or "HEADER ERROR: Impossible image
// dimensions in '<path>' (NAXIS1 or NAXIS2 negative, or the image too
// large)!".
std::string HeaderProblemLine(const std::string& path, fits::FitsStatus headerStatus);

}  // namespace kestrune
