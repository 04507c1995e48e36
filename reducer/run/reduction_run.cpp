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
  FrameJob frameJob;          // every frame's reduction job but its path
  RunOptions options;         // the run's options, with `running` set
  std::string privateFolder;  // "" when it could not be made (or no archive)
  bool folderPerFrame = false;
};

// Extracts an archive's frame into the run's private folder (a subfolder of
// its own when frames run side by side). Returns the extracted path, or ""
// after logging why it failed.
std::string ExtractArchiveFrame(const RunContext& ctx, int i, const std::string& selectedName,
                                const LogSink& log) {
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
    return {};
  }
  const ArchiveExtraction extraction = ExtractFrameArchive(selectedName, folder);
  if (extraction.status != ArchiveStatus::Ok) {
    log("I/O ERROR: " + extraction.message);
    return {};
  }
  return extraction.firstEntryPath;
}

// Reduces frame i and prepares its output; touches nothing shared but the
// frame's own extracted file.
void ProcessFrame(const RunContext& ctx, int i, FrameWork& work) {
  const std::string& selectedName = ctx.in.frames[static_cast<size_t>(i)];
  std::vector<std::string>* lines = &work.reduceLines;
  const LogSink log = [&lines](const std::string& line) { lines->push_back(line); };
  log(selectedName);

  FrameJob job = ctx.frameJob;
  job.framePath = selectedName;
  std::string extractedPath;
  if (IsFrameArchive(selectedName)) {
    extractedPath = ExtractArchiveFrame(ctx, i, selectedName, log);
    if (extractedPath.empty()) return;
    job.framePath = extractedPath;
  }

  FrameReduction reduction = ctx.steps.reduce(job, log);
  work.reduced = reduction.status == FrameStatus::Reduced;
  if (!extractedPath.empty()) {
    std::error_code ignored;
    std::filesystem::remove(extractedPath, ignored);
  }

  lines = &work.prepareLines;
  const int objectIndex = reduction.info.objectIndex;
  if (work.reduced && !reduction.stars.empty() && objectIndex >= 0 &&
      objectIndex < static_cast<int>(job.registry.size())) {
    PhotometryJob photometry;
    photometry.stars = std::move(reduction.stars);
    photometry.selectedName = selectedName;
    photometry.entry = job.registry[static_cast<size_t>(objectIndex)];
    photometry.settings = ctx.in.identification;
    photometry.options = ctx.options;
    photometry.frame = reduction.info;
    work.output = ctx.steps.prepare(photometry, log);
    work.prepared = true;
  }
}

bool TerminationRequested(const RunControl& control) {
  return control.terminationRequested && control.terminationRequested();
}

// Runs frame i unless a termination was asked for; a step that throws is
// kept to be raised again in frame order.
void StartFrame(const RunContext& ctx, int i, FrameWork& work) {
  try {
    if (!TerminationRequested(ctx.control)) {
      work.started = true;
      ProcessFrame(ctx, i, work);
    }
  } catch (...) {
    work.error = std::current_exception();
  }
}

// Passes finished frames on, in frame order: their lines and updates in the
// order of a run of one frame after the other, and their files.
class FrameFinisher {
 public:
  FrameFinisher(const RunContext& ctx, const RunCallbacks& cb, int count)
      : ctx_(ctx), cb_(cb), count_(count), saveOptions_(ctx.options) {
    summary_.framesSelected = count;
  }

  void finish(int i, FrameWork& work) {
    if (!work.started) {
      summary_.interrupted = true;
      return;
    }
    if (work.error) {
      for (const std::string& line : work.reduceLines) log(line);
      for (const std::string& line : work.prepareLines) log(line);
      std::rethrow_exception(work.error);
    }
    ++summary_.framesProcessed;
    for (const std::string& line : work.reduceLines) log(line);
    position_ += 50 / count_;
    progress(position_);
    for (const std::string& line : work.prepareLines) log(line);
    FrameOutcome outcome;
    outcome.index = i;
    // A frame whose output step fails (astrometry, brightness calibration,
    // the file) is a failed frame, not a reduced one.
    outcome.reduced = work.reduced;
    if (work.prepared && !save(work.output, outcome)) outcome.reduced = false;
    if (outcome.reduced) ++summary_.framesReduced;
    position_ = (i + 1) * 100 / count_;
    progress(position_);
    if (cb_.title) cb_.title(ProgressTitle(position_));
    log(kFrameSeparator);
    if (cb_.frameFinished) cb_.frameFinished(outcome);
  }

  const RunSummary& summary() const { return summary_; }

 private:
  void log(const std::string& line) const {
    if (cb_.log) cb_.log(line);
  }
  void progress(int position) const {
    if (cb_.progress) cb_.progress(position);
  }

  // Saves a frame's files; false when its output step failed. Once a DAT
  // file could not be written, the later frames of the run write none.
  bool save(const PhotometryOutput& output, FrameOutcome& outcome) {
    const LogSink log = [this](const std::string& line) { this->log(line); };
    const PhotometryFiles files = ctx_.steps.save(output, saveOptions_, log, &phtNames_);
    outcome.phtPath = files.phtPath;
    if (!files.phtPath.empty()) ++summary_.phtFilesWritten;
    if (files.xyDatFailed) {
      saveOptions_.writeXyDat = 0;
      summary_.xyDatSwitchedOff = true;
      outcome.xyDatSwitchedOff = true;
    }
    return files.status == AstrometryStatus::Ok;
  }

  const RunContext& ctx_;
  const RunCallbacks& cb_;
  const int count_;
  RunOptions saveOptions_;
  PhtNameBook phtNames_;  // PHT names written in this run; claimed in frame order
  RunSummary summary_;
  int position_ = 0;
};

// One frame after the other on the calling thread.
void RunFramesInTurn(const RunContext& ctx, int count, FrameFinisher& finisher) {
  for (int i = 0; i < count; ++i) {
    FrameWork work;
    StartFrame(ctx, i, work);
    finisher.finish(i, work);
  }
}

// `jobs` worker threads reduce the frames; the calling thread passes them
// on in frame order as they are done.
void RunFramesSideBySide(const RunContext& ctx, int count, int jobs, FrameFinisher& finisher) {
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
      StartFrame(ctx, i, works[static_cast<size_t>(i)]);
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
    finisher.finish(i, work);
    {
      std::lock_guard<std::mutex> lock(mutex);
      finished = i + 1;
    }
    changed.notify_all();
  }
}

}  // namespace

FrameSteps StandardFrameSteps() {
  FrameSteps steps;
  steps.reduce = [](const FrameJob& job, const LogSink& log) { return ReduceFrame(job, log); };
  steps.prepare = [](const PhotometryJob& job, const LogSink& log) { return PreparePhotometry(job, log); };
  steps.save = [](const PhotometryOutput& output, const RunOptions& options, const LogSink& log,
                  PhtNameBook* phtNames) { return SavePhotometry(output, options, log, phtNames); };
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
  const int count = static_cast<int>(in.frames.size());
  const int jobs = std::max(1, std::min(in.jobs, count));

  RunContext ctx{in, control, steps, FrameJob{}, in.options, std::string(), jobs > 1};
  ctx.options.running = 1;
  ctx.frameJob.registry = in.registry;
  ctx.frameJob.settings = in.photometry;
  ctx.frameJob.options = ctx.options;
  ctx.frameJob.darkFrame = in.darkFrame;
  ctx.frameJob.flatField = in.flatField;
  ctx.frameJob.apcFolder = in.apcFolder;
  ctx.frameJob.abortFit = control.abortFit;
  struct FolderRemover {
    std::string& folder;
    ~FolderRemover() { RemovePrivateFolder(folder); }  // also when a step throws
  } remover{ctx.privateFolder};
  if (std::any_of(in.frames.begin(), in.frames.end(), IsFrameArchive))
    ctx.privateFolder = MakePrivateFolder(in.tempParent);

  FrameFinisher finisher(ctx, cb, count);
  if (jobs == 1) {
    RunFramesInTurn(ctx, count, finisher);
  } else {
    RunFramesSideBySide(ctx, count, jobs, finisher);
  }

  RemovePrivateFolder(ctx.privateFolder);
  ctx.privateFolder.clear();
  if (cb.progress) cb.progress(0);
  if (cb.title) cb.title(kApplicationTitle);
  return finisher.summary();
}

}  // namespace kestrune
