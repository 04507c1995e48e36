#include "reducer/run/reduction_run.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#include "reducer/run/frame_archive.h"
#include "reducer/reduction/reduce_frame.h"
#include "reducer/run/run_folders.h"
#include "reducer/astrometry/write_photometry.h"

namespace kestrune {

namespace {

// One frame's work up to its save, held until the frames before it are done.
struct FrameWork {
  bool started = false;  // false: skipped by a termination request
  std::vector<std::string> reduceLines;   // path line, extraction and ReduceFrame lines
  std::vector<std::string> prepareLines;  // lines of the astrometry and calibration
  bool reduced = false;
  bool prepared = false;
  PhotometryOutput output;
  std::exception_ptr error;  // a step that threw; raised again in frame order
};

// What every frame of the run reads; nothing here changes while frames run.
struct RunContext {
  const RunInputs& in;
  const RunControl& control;
  const FrameSteps& steps;
  const std::vector<ApcRegistryEntry>& registry;
  const PhotometrySettings& photometry;
  const IdentificationSettings& identification;
  const RunOptions& options;  // the copy taken at the start of the run
  const CalibrationFrame& darkFrame;
  const CalibrationFrame& flatField;
  std::string privateFolder;  // "" when it could not be made (or no archive)
  bool folderPerFrame = false;
};

// Reduces frame i and prepares its output; touches nothing shared but the
// frame's own extracted file.
void ProcessFrame(const RunContext& ctx, int i, FrameWork& work) {
  const std::string& selectedName = ctx.in.frames[static_cast<size_t>(i)];
  std::vector<std::string>* lines = &work.reduceLines;
  const LogSink log = [&lines](const std::string& line) { lines->push_back(line); };
  log(selectedName);

  std::string framePath = selectedName;
  std::string extractedPath;
  bool extractFailed = false;
  if (IsFrameArchive(selectedName)) {
    std::string folder = ctx.privateFolder;
    if (!folder.empty() && ctx.folderPerFrame) {
      // Frames side by side may hold entries of the same name.
      folder += std::to_string(i) + "/";
      std::error_code ec;
      std::filesystem::create_directory(folder, ec);
      if (ec) folder.clear();
    }
    if (folder.empty()) {
      log("I/O ERROR: Cannot create a temporary folder in '" + ctx.in.tempParent + "'!");
      extractFailed = true;
    } else {
      const ArchiveExtraction extraction = ExtractFrameArchive(selectedName, folder);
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
  std::vector<StarListRecord> stars;
  int n = -1;
  if (!extractFailed) {
    n = ctx.steps.reduce(stars, ctx.registry, framePath, ctx.photometry, ctx.options, ctx.darkFrame,
                         ctx.flatField, info, log, ctx.control.abortFit, ctx.in.apcFolder);
    work.reduced = n >= 0;
  }
  if (!extractedPath.empty()) {
    std::error_code ignored;
    std::filesystem::remove(extractedPath, ignored);
  }

  lines = &work.prepareLines;
  if (n > 0 && info.objectIndex >= 0 && info.objectIndex < static_cast<int>(ctx.registry.size())) {
    const ApcRegistryEntry entry = ctx.registry[static_cast<size_t>(info.objectIndex)];
    work.output = ctx.steps.prepare(stars, selectedName, entry, ctx.identification, ctx.options,
                                    info.width, info.height, info.julianDate, info.epoch,
                                    info.filter, log);
    work.prepared = true;
  }
}

bool TerminationRequested(const RunControl& control) {
  return control.terminationRequested && control.terminationRequested();
}

}  // namespace

FrameSteps StandardFrameSteps() {
  FrameSteps steps;
  steps.reduce = [](std::vector<StarListRecord>& stars, const std::vector<ApcRegistryEntry>& registry,
                    const std::string& framePath, const PhotometrySettings& settings,
                    const RunOptions& options, const CalibrationFrame& darkFrame,
                    const CalibrationFrame& flatField, FrameInfo& info, const LogSink& log,
                    const std::atomic<bool>* abortFit, const std::string& apcFolder) {
    return ReduceFrame(stars, registry, framePath, settings, options, darkFrame, flatField, info, log,
                       abortFit, apcFolder);
  };
  steps.prepare = [](const std::vector<StarListRecord>& stars, const std::string& selectedName,
                     const ApcRegistryEntry& entry, const IdentificationSettings& settings,
                     const RunOptions& options, int width, int height, double julianDate,
                     double epoch, const std::string& filter, const LogSink& log) {
    return PreparePhotometry(stars, selectedName, entry, settings, options, width, height,
                             julianDate, epoch, filter, log);
  };
  steps.save = [](const PhotometryOutput& output, RunOptions& options, const LogSink& log,
                  std::string* writtenPhtPath, PhtNameBook* phtNames) {
    return SavePhotometry(output, options, log, writtenPhtPath, phtNames);
  };
  return steps;
}

int DefaultJobCount() {
  const unsigned threads = std::thread::hardware_concurrency();
  return threads > 0 ? static_cast<int>(threads) : 1;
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
  // The frames read this copy; only the saves, one at a time, change `options`.
  const RunOptions frameOptions = options;
  const int jobs = std::max(1, std::min(in.jobs, count));

  RunContext ctx{in, control, steps, registry, photometry, identification, frameOptions,
                 darkFrame, flatField, std::string(), jobs > 1};
  struct FolderRemover {
    std::string& folder;
    ~FolderRemover() { RemovePrivateFolder(folder); }  // also when a step throws
  } remover{ctx.privateFolder};
  if (std::any_of(in.frames.begin(), in.frames.end(), IsFrameArchive))
    ctx.privateFolder = MakePrivateFolder(in.tempParent);

  int position = 0;
  PhtNameBook phtNames;  // PHT names written in this run; claimed in frame order
  // Passes a finished frame on: its lines and updates in the order of a run
  // of one frame after the other, and its files.
  auto finish = [&](int i, FrameWork& work) {
    if (!work.started) {
      summary.interrupted = true;
      return;
    }
    if (work.error) {
      for (const std::string& line : work.reduceLines) log(line);
      for (const std::string& line : work.prepareLines) log(line);
      std::rethrow_exception(work.error);
    }
    ++summary.framesProcessed;
    for (const std::string& line : work.reduceLines) log(line);
    position += 50 / count;
    progress(position);
    for (const std::string& line : work.prepareLines) log(line);
    // A frame whose output step fails (astrometry, brightness calibration,
    // the file) is a failed frame, not a reduced one.
    bool reduced = work.reduced;
    if (work.prepared) {
      std::string written;
      const int status = steps.save(work.output, options, log, &written, &phtNames);
      if (!written.empty()) ++summary.phtFilesWritten;
      if (status != 0) reduced = false;
    }
    if (reduced) ++summary.framesReduced;
    position = (i + 1) * 100 / count;
    progress(position);
    title(ProgressTitle(position));
    log(kFrameSeparator);
  };

  if (jobs == 1) {
    for (int i = 0; i < count; ++i) {
      FrameWork work;
      try {
        if (!TerminationRequested(control)) {
          work.started = true;
          ProcessFrame(ctx, i, work);
        }
      } catch (...) {
        work.error = std::current_exception();
      }
      finish(i, work);
    }
  } else {
    // Workers take the frames in order and may run ahead of the frame being
    // passed on by a few frames, so the held results stay small.
    const int ahead = 2 * jobs;
    std::vector<FrameWork> works(static_cast<size_t>(count));
    std::vector<char> done(static_cast<size_t>(count), 0);
    std::mutex mutex;
    std::condition_variable changed;
    int nextFrame = 0;
    int finished = 0;  // frames passed on
    bool stop = false;

    auto worker = [&] {
      for (;;) {
        int i;
        {
          std::unique_lock<std::mutex> lock(mutex);
          changed.wait(lock, [&] { return stop || nextFrame >= count || nextFrame < finished + ahead; });
          if (stop || nextFrame >= count) return;
          i = nextFrame++;
        }
        FrameWork& work = works[static_cast<size_t>(i)];
        try {
          if (!TerminationRequested(control)) {
            work.started = true;
            ProcessFrame(ctx, i, work);
          }
        } catch (...) {
          work.error = std::current_exception();
        }
        {
          std::lock_guard<std::mutex> lock(mutex);
          done[static_cast<size_t>(i)] = 1;
        }
        changed.notify_all();
      }
    };
    std::vector<std::thread> threads;
    struct Joiner {
      std::vector<std::thread>& threads;
      std::mutex& mutex;
      std::condition_variable& changed;
      bool& stop;
      ~Joiner() {  // also when a frame's step threw
        {
          std::lock_guard<std::mutex> lock(mutex);
          stop = true;
        }
        changed.notify_all();
        for (std::thread& t : threads) t.join();
      }
    } joiner{threads, mutex, changed, stop};
    for (int t = 0; t < jobs; ++t) threads.emplace_back(worker);

    for (int i = 0; i < count; ++i) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return done[static_cast<size_t>(i)] != 0; });
      }
      FrameWork work = std::move(works[static_cast<size_t>(i)]);
      works[static_cast<size_t>(i)] = FrameWork();
      finish(i, work);
      {
        std::lock_guard<std::mutex> lock(mutex);
        finished = i + 1;
      }
      changed.notify_all();
    }
  }

  RemovePrivateFolder(ctx.privateFolder);
  ctx.privateFolder.clear();
  progress(0);
  title(kApplicationTitle);
  options.running = 0;
  return summary;
}

}  // namespace kestrune
