// The reduction run: the selected frames one by one through ReduceFrame and,
// when stars were found, WritePhotometry. The same loop serves the window's
// worker thread and the command line; everything it shows goes out through
// callbacks (log lines, progress bar position, application title).
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "reducer_settings.h"
#include "write_photometry.h"

namespace kestrune {

// The separator written after every frame's lines (43 hyphens).
inline constexpr const char* kFrameSeparator = "-------------------------------------------";
// The application title outside a run.
inline constexpr const char* kApplicationTitle = "Kestrune";

// The two per-frame steps. Normally ReduceFrame and WritePhotometry; a caller
// may wrap them (the tests use this to pause inside a frame).
using ReduceStep = std::function<int(
    const std::string& starListPath, const std::vector<ApcRegistryEntry>& registry,
    const std::string& framePath, const PhotometrySettings& settings, const RunOptions& options,
    const CalibrationFrame& darkFrame, const CalibrationFrame& flatField, FrameInfo& info,
    const LogSink& log, const std::atomic<bool>* abortFit)>;
using WriteStep = std::function<int(
    const std::string& starListPath, const std::string& selectedName, const ApcRegistryEntry& entry,
    const IdentificationSettings& settings, RunOptions& options, int nstars, int width, int height,
    double julianDate, double epoch, const std::string& filter, const LogSink& log,
    std::string* writtenPhtPath, PhtNameBook* phtNames)>;

struct FrameSteps {
  ReduceStep reduce;
  WriteStep write;
};

// ReduceFrame and WritePhotometry.
FrameSteps StandardFrameSteps();

// What the run reads. The records are the caller's own: the run sets
// options.running for its duration, and WritePhotometry may clear
// options.writeXyDat when a DAT file cannot be written.
struct RunInputs {
  std::vector<std::string> frames;          // as selected, in order
  std::string starListPath;                 // base folder + "swap.tmp"
  std::string tempParent;                   // where the run's private folder for archives is made
  const std::vector<ApcRegistryEntry>* registry = nullptr;
  const PhotometrySettings* photometry = nullptr;
  const IdentificationSettings* identification = nullptr;
  RunOptions* options = nullptr;
  const CalibrationFrame* darkFrame = nullptr;
  const CalibrationFrame* flatField = nullptr;
};

struct RunCallbacks {
  LogSink log;                                      // one call per log line
  std::function<void(int position)> progress;       // progress bar, 0..100
  std::function<void(const std::string&)> title;    // application title
};

struct RunControl {
  // Tested before each frame; once true, the remaining frames are skipped
  // without a trace. Empty: never.
  std::function<bool()> terminationRequested;
  // Handed to ReduceFrame: while true, the fit in progress is abandoned.
  const std::atomic<bool>* abortFit = nullptr;
};

struct RunSummary {
  int framesSelected = 0;
  int framesProcessed = 0;   // frames not skipped by a termination request
  int framesReduced = 0;     // frames ReduceFrame did not reject (0 stars included) and
                             // whose output step, when it ran, succeeded
  int phtFilesWritten = 0;   // frames whose PHT file was written
  bool interrupted = false;  // a termination request skipped at least one frame
};

// Runs the loop. Per processed frame, in this order: the frame path, the
// lines of ReduceFrame (or one "I/O ERROR: " line for an archive that cannot
// be extracted), the lines of WritePhotometry, then progress
// position + 50 / count, progress (i + 1) * 100 / count, the title
// "Kestrune... <percent>%" and the separator line. At the end: progress 0
// and the title "Kestrune". Archives ("*.zip", "*.zfit") are extracted into
// a private folder made inside tempParent; the reduced entry is deleted at
// once and the folder with any other entries at the end of the run.
RunSummary RunReduction(const RunInputs& inputs, const RunCallbacks& callbacks,
                        const RunControl& control, const FrameSteps& steps = StandardFrameSteps());

// "Kestrune... 33%".
std::string ProgressTitle(int percent);

}  // namespace kestrune
