/*
 * Runs the selected frames one by one through a reduce step and, for frames with stars and a known
 * registry entry, a write step, and reports through optional callbacks. StandardFrameSteps binds
 * the two steps to ReduceFrame and WritePhotometry, but RunReduction accepts any FrameSteps, so
 * other steps can drive the same loop. Zipped frames are unpacked into one private folder per run,
 * which is made at the first archive and removed at the end or when a step throws. The caller's
 * RunOptions are shared with both steps and are marked running while the loop lasts.
 */
#include "reduction_run.h"

#include <filesystem>

#include "frame_archive.h"
#include "reduce_frame.h"
#include "run_folders.h"
#include "write_photometry.h"

namespace kestrune {

FrameSteps StandardFrameSteps() {
  FrameSteps steps;
  steps.reduce = [](const std::string& starListPath, const std::vector<ApcRegistryEntry>& registry,
                    const std::string& framePath, const PhotometrySettings& settings,
                    const RunOptions& options, const CalibrationFrame& darkFrame,
                    const CalibrationFrame& flatField, FrameInfo& info, const LogSink& log,
                    const std::atomic<bool>* abortFit) {
    return ReduceFrame(starListPath, registry, framePath, settings, options, darkFrame, flatField, info,
                       log, abortFit);
  };
  steps.write = [](const std::string& starListPath, const std::string& selectedName,
                   const ApcRegistryEntry& entry, const IdentificationSettings& settings,
                   RunOptions& options, int nstars, int width, int height, double julianDate,
                   double epoch, const std::string& filter, const LogSink& log,
                   std::string* writtenPhtPath, PhtNameBook* phtNames) {
    return WritePhotometry(starListPath, selectedName, entry, settings, options, nstars, width, height,
                           julianDate, epoch, filter, log, writtenPhtPath, phtNames);
  };
  return steps;
}

std::string ProgressTitle(int percent) {
  return std::string(kApplicationTitle) + "... " + std::to_string(percent) + "%";
}

RunSummary RunReduction(const RunInputs& in, const RunCallbacks& cb, const RunControl& control,
                        const FrameSteps& steps) {
  const LogSink log = cb.log ? cb.log : LogSink([](const std::string&) {});
  auto progress = [&](int position) {
    if (cb.progress) cb.progress(position);
  };
  auto title = [&](const std::string& text) {
    if (cb.title) cb.title(text);
  };
  // Each absent input falls back to a default-made local. With an empty registry the objectIndex
  // range test always fails, so no frame reaches the write step. optionDefaults is not const
  // because the loop sets running and the write step takes RunOptions by reference.
  static const std::vector<ApcRegistryEntry> kNoRegistry;
  const std::vector<ApcRegistryEntry>& registry = in.registry ? *in.registry : kNoRegistry;
  const PhotometrySettings photometryDefaults;
  const IdentificationSettings identificationDefaults;
  RunOptions optionDefaults;
  const CalibrationFrame noCalibration;
  const PhotometrySettings& photometry = in.photometry ? *in.photometry : photometryDefaults;
  const IdentificationSettings& identification =
      in.identification ? *in.identification : identificationDefaults;
  RunOptions& options = in.options ? *in.options : optionDefaults;
  const CalibrationFrame& darkFrame = in.darkFrame ? *in.darkFrame : noCalibration;
  const CalibrationFrame& flatField = in.flatField ? *in.flatField : noCalibration;

  RunSummary summary;
  summary.framesSelected = static_cast<int>(in.frames.size());
  const int count = summary.framesSelected;
  options.running = 1;
  int position = 0;
  PhtNameBook phtNames;  // PHT names written in this run
  std::string privateFolder;  // made at the first archive, removed at the end
  struct FolderRemover {
    std::string& folder;
    ~FolderRemover() { RemovePrivateFolder(folder); }  // also when a step throws
  } remover{privateFolder};

  for (int i = 0; i < count; ++i) {
    // A skipped frame adds nothing: no log line, no progress and no count in framesProcessed. The
    // loop still visits the remaining frames and marks the run interrupted.
    if (control.terminationRequested && control.terminationRequested()) {
      summary.interrupted = true;
      continue;
    }
    ++summary.framesProcessed;
    const std::string& selectedName = in.frames[static_cast<size_t>(i)];
    log(selectedName);

    std::string framePath = selectedName;
    std::string extractedPath;
    bool extractFailed = false;
    if (IsFrameArchive(selectedName)) {
      // The folder is made lazily. If making it fails, the name stays empty, so every later
      // archive tries again and logs its own error.
      if (privateFolder.empty()) privateFolder = MakePrivateFolder(in.tempParent);
      if (privateFolder.empty()) {
        log("I/O ERROR: Cannot create a temporary folder in '" + in.tempParent + "'!");
        extractFailed = true;
      } else {
        const ArchiveExtraction extraction = ExtractFrameArchive(selectedName, privateFolder);
        if (extraction.status != 0) {
          log("I/O ERROR: " + extraction.message);
          extractFailed = true;
        } else {
          framePath = extraction.firstEntryPath;
          extractedPath = framePath;
        }
      }
    }

    FrameInfo info;
    int n = -1;
    if (!extractFailed) {
      // n stays -1 for an archive that could not be extracted, which counts the frame as not
      // reduced and skips the write step.
      n = steps.reduce(in.starListPath, registry, framePath, photometry, options, darkFrame, flatField,
                       info, log, control.abortFit);
    }
    // Only the reduced entry is deleted here; the archive's other entries stay in the private
    // folder until the run ends.
    if (!extractedPath.empty()) {
      std::error_code ignored;
      std::filesystem::remove(extractedPath, ignored);
    }

    // The mid-frame position is the previous frame's end plus half a frame's share. With 3 frames,
    // 50 / 3 is 16, giving 16, 33, 49, 66, 82, 100 over the run; with more than 50 frames the half
    // step is 0. The division is only reached inside the loop, so an empty selection never divides
    // by zero.
    position += 50 / count;
    progress(position);

    // A frame whose output step fails (astrometry, brightness calibration,
    // the file) is a failed frame, not a reduced one.
    bool reduced = n >= 0;
    // The write step runs only with at least one star and an objectIndex inside the registry, yet
    // a frame with 0 stars still counts as reduced.
    if (n > 0 && info.objectIndex >= 0 && info.objectIndex < static_cast<int>(registry.size())) {
      const ApcRegistryEntry entry = registry[static_cast<size_t>(info.objectIndex)];
      std::string written;
      const int status = steps.write(in.starListPath, selectedName, entry, identification, options, n,
                                     info.width, info.height, info.julianDate, info.epoch, info.filter,
                                     log, &written, &phtNames);
      // A PHT file counts as written whenever the step names one, even if the step also returns a
      // failing status.
      if (!written.empty()) ++summary.phtFilesWritten;
      if (status != 0) reduced = false;
    }
    if (reduced) ++summary.framesReduced;

    position = (i + 1) * 100 / count;
    progress(position);
    title(ProgressTitle(position));
    log(kFrameSeparator);
  }

  // Clearing the name after removing the folder keeps the remover's destructor from being handed
  // the same folder again.
  RemovePrivateFolder(privateFolder);
  privateFolder.clear();
  progress(0);
  title(kApplicationTitle);
  options.running = 0;
  return summary;
}

}  // namespace kestrune
