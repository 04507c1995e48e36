// The reduction run: the selected frames one by one through ReduceFrame and,
// when stars were found, WritePhotometry. The same loop serves the window's
// worker thread and the command line; everything it shows goes out through
// callbacks (log lines, progress bar position, application title).
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "reducer/astrometry/write_photometry.h"
#include "reducer/reduction/reduce_frame.h"
#include "reducer/reduction/reducer_settings.h"

namespace kestrune {

// The separator written after every frame's lines (43 hyphens).
inline constexpr const char* kFrameSeparator = "-------------------------------------------";
// The application title outside a run.
inline constexpr const char* kApplicationTitle = "Kestrune";

// The per-frame steps. Normally ReduceFrame, PreparePhotometry and
// SavePhotometry; a caller may wrap them (the tests use this to pause inside
// a frame). `reduce` and `prepare` may run for several frames at once, each
// with its own job and log; `save` runs for one frame at a time, in frame
// order, with the run's options (writeXyDat cleared once a DAT file could
// not be written).
using ReduceStep = std::function<FrameReduction(const FrameJob& job, const LogSink& log)>;
using PrepareStep = std::function<PhotometryOutput(const PhotometryJob& job, const LogSink& log)>;
using SaveStep = std::function<PhotometryFiles(const PhotometryOutput& output, const RunOptions& options,
                                               const LogSink& log, PhtNameBook* phtNames)>;

struct FrameSteps {
  ReduceStep reduce;
  PrepareStep prepare;
  SaveStep save;
};

// ReduceFrame, PreparePhotometry and SavePhotometry.
FrameSteps StandardFrameSteps();

// What the run reads: copies of the caller's records, so nothing the caller
// owns is read or written while the run goes on. The steps see the options
// with `running` set. What the run changes for the caller (XY DAT writing
// switched off) comes back in the frame's FrameOutcome and the RunSummary.
struct RunInputs {
  std::vector<std::string> frames;          // as selected, in order
  std::string apcFolder;                    // named in the "Looked up" line of an OBJECT ERROR
  int jobs = 1;                             // frames reduced at once (below 1: one)
  std::string tempParent;                   // where the run's private folder for archives is made
  std::vector<ApcRegistryEntry> registry;
  PhotometrySettings photometry;
  IdentificationSettings identification;
  RunOptions options;
  CalibrationFrame darkFrame;
  CalibrationFrame flatField;
};

// What one processed frame gave.
struct FrameOutcome {
  int index = 0;                  // in RunInputs::frames
  bool reduced = false;           // counted in RunSummary::framesReduced
  std::string phtPath;            // the PHT file written; empty when none was
  // This frame's XY DAT file could not be written, so the frames after it
  // write none; the caller's writeXyDat option is to be cleared as well.
  bool xyDatSwitchedOff = false;
};

struct RunCallbacks {
  LogSink log;                                      // one call per log line
  std::function<void(int position)> progress;       // progress bar, 0..100
  std::function<void(const std::string&)> title;    // application title
  std::function<void(const FrameOutcome&)> frameFinished;  // after the frame's separator line
};

struct RunControl {
  // Tested before each frame is started (from any of the run's threads);
  // once true, the frames not yet started are skipped without a trace, while
  // frames already under way are finished and reported whole. Empty: never.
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
  // An XY DAT file could not be written: the rest of the run wrote none, and
  // the caller's writeXyDat option is to be cleared as well.
  bool xyDatSwitchedOff = false;
};

// Runs the loop. Per processed frame, in this order: the frame path, the
// lines of ReduceFrame (or one "I/O ERROR: " line for an archive that cannot
// be extracted), the lines of the output step, then progress
// position + 50 / count, progress (i + 1) * 100 / count, the title
// "Kestrune... <percent>%", the separator line and frameFinished. At the end: progress 0
// and the title "Kestrune". With inputs.jobs above 1 that many frames are
// reduced at once on worker threads; each frame's lines and updates are
// held back and passed on, together and in frame order, as soon as the
// frames before it are done, and its files are saved at that moment, so the
// callbacks, the files and the summary are those of a run of one frame
// after the other. The callbacks are called on the calling thread only.
// Archives ("*.zip", "*.zfit") are extracted into a private folder made
// inside tempParent (one subfolder per frame); the reduced entry is deleted
// at once and the folder with any other entries at the end of the run.
RunSummary RunReduction(const RunInputs& inputs, const RunCallbacks& callbacks,
                        const RunControl& control, const FrameSteps& steps = StandardFrameSteps());

// Frames reduced at once by default: the number of hardware threads (at least 1).
int DefaultJobCount();

// "Kestrune... 33%".
std::string ProgressTitle(int percent);

}  // namespace kestrune
