#include "reducer/run/reduction_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "reducer/run/tests/fake_steps.h"
#include "reducer/run/tests/test_field.h"

namespace kestrune {
namespace {
namespace fs = std::filesystem;
using kestrune_test::FakeSteps;
using kestrune_test::ScratchFolder;

// Runs the loop with fake steps and records every callback as one event.
struct RecordedRun {
  std::vector<std::string> events;
  std::vector<std::string> logLines;
  std::vector<int> progress;
  std::vector<std::string> titles;
  std::vector<FrameOutcome> outcomes;
  RunSummary summary;
  RunOptions options;
  std::vector<ApcRegistryEntry> registry{ApcRegistryEntry{"FIELD", "/apc/field.apc", 1.0, 2.0}};

  void run(const std::vector<std::string>& frames, FakeSteps& fake, const std::string& tempParent = "/tmp/",
           std::function<bool()> terminate = {}, std::function<void(const std::string&)> onLog = {},
           int jobs = 1) {
    RunInputs inputs;
    inputs.frames = frames;
    inputs.jobs = jobs;
    inputs.tempParent = tempParent;
    inputs.registry = registry;
    inputs.options = options;
    RunCallbacks cb;
    cb.log = [&, onLog](const std::string& line) {
      events.push_back("log:" + line);
      logLines.push_back(line);
      if (onLog) onLog(line);
    };
    cb.progress = [&](int p) {
      events.push_back("progress:" + std::to_string(p));
      progress.push_back(p);
    };
    cb.title = [&](const std::string& t) {
      events.push_back("title:" + t);
      titles.push_back(t);
    };
    cb.frameFinished = [&](const FrameOutcome& outcome) {
      // Always right after the frame's separator line.
      EXPECT_EQ(logLines.back(), kFrameSeparator);
      outcomes.push_back(outcome);
    };
    RunControl control;
    control.terminationRequested = std::move(terminate);
    summary = RunReduction(inputs, cb, control, fake.steps());
  }
};

TEST(KestruneRunLoop, ThreeFramesInTheDocumentedOrder) {
  FakeSteps fake;
  fake.starCounts = {{"a.fits", 5}, {"b.fits", -1}, {"c.fits", 0}};
  RecordedRun r;
  r.run({"a.fits", "b.fits", "c.fits"}, fake);
  const std::vector<std::string> expected = {
      "log:a.fits", "log:reduce a.fits -> 5", "progress:16", "log:write a.fits FIELD 5", "progress:33",
      "title:Kestrune... 33%", "log:" + std::string(kFrameSeparator),
      "log:b.fits", "log:reduce b.fits -> -1", "progress:49", "progress:66", "title:Kestrune... 66%",
      "log:" + std::string(kFrameSeparator),
      "log:c.fits", "log:reduce c.fits -> 0", "progress:82", "progress:100", "title:Kestrune... 100%",
      "log:" + std::string(kFrameSeparator),
      "progress:0", "title:Kestrune",
  };
  EXPECT_EQ(r.events, expected);
  EXPECT_EQ(fake.writtenNames, std::vector<std::string>{"a.fits"});  // 0 and -1 stars: no PHT
  EXPECT_EQ(r.summary.framesSelected, 3);
  EXPECT_EQ(r.summary.framesProcessed, 3);
  EXPECT_EQ(r.summary.framesReduced, 2);
  EXPECT_EQ(r.summary.phtFilesWritten, 1);
  EXPECT_FALSE(r.summary.interrupted);
  EXPECT_EQ(std::string(kFrameSeparator), std::string(43, '-'));
}

// A frame whose output step fails (a comparison star not found, the
// astrometry, the file) is a failed frame, not a reduced one.
TEST(KestruneRunLoop, FailedOutputStepCountsTheFrameAsFailed) {
  FakeSteps fake;
  fake.writeStatus = {{"b.fits", AstrometryStatus::CalibrationFailed},
                      {"c.fits", AstrometryStatus::NotEnoughCatalogueStars},
                      {"d.fits", AstrometryStatus::CannotOpenOutput}};
  RecordedRun r;
  r.run({"a.fits", "b.fits", "c.fits", "d.fits"}, fake);
  EXPECT_EQ(fake.writtenNames.size(), 4u);
  EXPECT_EQ(r.summary.framesReduced, 1);
  EXPECT_EQ(r.summary.phtFilesWritten, 1);
  // Each frame's own outcome says the same.
  ASSERT_EQ(r.outcomes.size(), 4u);
  EXPECT_TRUE(r.outcomes[0].reduced);
  EXPECT_EQ(r.outcomes[0].phtPath, "a.fits.pht");
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_FALSE(r.outcomes[i].reduced) << i;
    EXPECT_TRUE(r.outcomes[i].phtPath.empty()) << i;
  }
}

TEST(KestruneRunLoop, ProgressStepsFollowIntegerDivision) {
  for (int count : {1, 3, 7, 51, 100}) {
    FakeSteps fake;
    RecordedRun r;
    std::vector<std::string> frames;
    for (int i = 0; i < count; ++i) frames.push_back("f" + std::to_string(i) + ".fits");
    r.run(frames, fake);
    std::vector<int> expected;
    int position = 0;
    for (int i = 0; i < count; ++i) {
      position += 50 / count;
      expected.push_back(position);
      position = (i + 1) * 100 / count;
      expected.push_back(position);
    }
    expected.push_back(0);
    EXPECT_EQ(r.progress, expected) << count << " frames";
    ASSERT_EQ(r.titles.size(), static_cast<size_t>(count) + 1);
    EXPECT_EQ(r.titles[static_cast<size_t>(count) - 1], "Kestrune... 100%");
    EXPECT_EQ(r.titles.back(), "Kestrune");
  }
}

TEST(KestruneRunLoop, TerminationDuringTheSecondOfFiveFinishesItAndSkipsTheRest) {
  FakeSteps fake;
  bool terminate = false;
  RecordedRun r;
  fake.onReduce = [&](const std::string& path) {
    if (path == "2.fits") terminate = true;
  };
  r.run({"1.fits", "2.fits", "3.fits", "4.fits", "5.fits"}, fake, "/tmp/", [&] { return terminate; });
  const std::string sep = kFrameSeparator;
  const std::vector<std::string> expectedLog = {
      "1.fits", "reduce 1.fits -> 5", "write 1.fits FIELD 5", sep,
      "2.fits", "reduce 2.fits -> 5", "write 2.fits FIELD 5", sep,
  };
  EXPECT_EQ(r.logLines, expectedLog);
  EXPECT_EQ(fake.reducedPaths, (std::vector<std::string>{"1.fits", "2.fits"}));
  EXPECT_EQ(r.progress.back(), 0);
  EXPECT_EQ(r.titles.back(), "Kestrune");
  EXPECT_EQ(r.titles[r.titles.size() - 2], "Kestrune... 40%");
  EXPECT_TRUE(r.summary.interrupted);
  EXPECT_EQ(r.summary.framesProcessed, 2);
  EXPECT_EQ(r.summary.phtFilesWritten, 2);
  // The steps see a run in progress; the caller's record is not touched.
  EXPECT_EQ(fake.runningFlags, (std::vector<int>{1, 1}));
  EXPECT_EQ(r.outcomes.size(), 2u);  // skipped frames give no outcome
  EXPECT_EQ(r.options.running, 0);
}

TEST(KestruneRunLoop, ArchivesAreExtractedPrivatelyAndCleanedUp) {
  ScratchFolder scratch;
  const std::string tempParent = scratch.path() + "tmp/";
  fs::create_directory(tempParent);
  const std::string pair = scratch.file("pair.zip");
  ASSERT_TRUE(kestrune_test::WriteZip(pair, {{"first.fits", "ONE"}, {"second.fits", "TWO"}}));
  const std::string evil = scratch.file("evil.zfit");
  ASSERT_TRUE(kestrune_test::WriteZip(evil, {{"../evil.fits", "EVIL"}}));
  const std::string garbage = scratch.file("garbage.zip");
  ASSERT_TRUE(kestrune_test::WriteFileBytes(garbage, "not an archive at all"));
  const std::string upper = scratch.file("upper.ZIP");
  ASSERT_TRUE(kestrune_test::WriteZip(upper, {{"inner.fits", "UP"}}));

  FakeSteps fake;
  std::vector<std::string> contentsSeen;
  fake.onReduce = [&](const std::string& path) { contentsSeen.push_back(kestrune_test::ReadFileBytes(path)); };
  std::string privateFolder;
  std::vector<std::pair<bool, bool>> afterPairFrame;  // (first exists, second exists) at its separator
  RecordedRun r;
  r.run({pair, garbage, evil, upper, "plain.fits"}, fake, tempParent, {}, [&](const std::string& line) {
    if (line == kFrameSeparator && fake.reducedPaths.size() == 1 && afterPairFrame.empty()) {
      privateFolder = fs::path(fake.reducedPaths[0]).parent_path().string() + "/";
      afterPairFrame.emplace_back(fs::exists(privateFolder + "first.fits"), fs::exists(privateFolder + "second.fits"));
    }
  });

  ASSERT_EQ(fake.reducedPaths.size(), 4u);  // the garbage archive never reaches the reduction
  // The first entry only, from a private folder inside the temporary folder.
  EXPECT_EQ(fs::path(fake.reducedPaths[0]).filename(), "first.fits");
  EXPECT_EQ(fs::path(privateFolder).parent_path().parent_path().string() + "/", tempParent);
  EXPECT_NE(privateFolder, tempParent);
  ASSERT_EQ(afterPairFrame.size(), 1u);
  EXPECT_FALSE(afterPairFrame[0].first);  // the reduced entry is deleted at once
  EXPECT_FALSE(afterPairFrame[0].second);  // the other entry is never extracted
  // "../evil.fits" lands in the private folder under its base name.
  EXPECT_EQ(fake.reducedPaths[1], privateFolder + "evil.fits");
  EXPECT_EQ(contentsSeen[0], "ONE");
  EXPECT_EQ(contentsSeen[1], "EVIL");
  EXPECT_FALSE(fs::exists(scratch.path() + "evil.fits"));
  EXPECT_FALSE(fs::exists(tempParent + "evil.fits"));
  // Capitals: handed over as it is.
  EXPECT_EQ(fake.reducedPaths[2], upper);
  EXPECT_EQ(fake.reducedPaths[3], "plain.fits");
  // The PHT step gets the name as selected (the archive's).
  EXPECT_EQ(fake.writtenNames, (std::vector<std::string>{pair, evil, upper, "plain.fits"}));
  // The damaged archive: its path, one I/O ERROR line, the separator.
  const auto at = std::find(r.logLines.begin(), r.logLines.end(), garbage);
  ASSERT_NE(at, r.logLines.end());
  ASSERT_LT(at + 2, r.logLines.end());
  EXPECT_EQ((at + 1)->rfind("I/O ERROR: Cannot open archive '" + garbage + "'", 0), 0u) << *(at + 1);
  EXPECT_EQ(*(at + 2), kFrameSeparator);
  // Nothing is left in the temporary folder.
  EXPECT_TRUE(fs::is_empty(tempParent));
  EXPECT_EQ(r.summary.phtFilesWritten, 4);
  EXPECT_EQ(r.summary.framesReduced, 4);
}

// Frames reduced side by side finish in any order, but the callbacks see
// them one after the other, in frame order, exactly as in a serial run; the
// saves run in frame order too.
TEST(KestruneRunLoop, ParallelFramesArePassedOnInFrameOrder) {
  const std::vector<std::string> frames = {"a.fits", "b.fits", "c.fits", "d.fits", "e.fits", "f.fits", "g.fits"};
  const std::map<std::string, int> counts = {{"b.fits", -1}, {"d.fits", 0}, {"f.fits", 12}};
  FakeSteps serialFake;
  serialFake.starCounts = counts;
  RecordedRun serial;
  serial.run(frames, serialFake);
  for (int jobs : {2, 3, 8}) {
    FakeSteps fake;
    fake.starCounts = counts;
    std::atomic<int> active{0}, mostActive{0};
    fake.onReduce = [&](const std::string& path) {
      const int now = ++active;
      for (int seen = mostActive; now > seen && !mostActive.compare_exchange_weak(seen, now);) {
      }
      // Earlier frames take longer, so later ones finish first.
      std::this_thread::sleep_for(std::chrono::milliseconds(5 * ('h' - path[0])));
      --active;
    };
    RecordedRun r;
    r.run(frames, fake, "/tmp/", {}, {}, jobs);
    EXPECT_EQ(r.events, serial.events) << jobs << " jobs";
    EXPECT_EQ(fake.writtenNames, serialFake.writtenNames) << jobs << " jobs";
    EXPECT_GT(mostActive.load(), 1) << jobs << " jobs";
    EXPECT_EQ(r.summary.framesReduced, serial.summary.framesReduced);
    EXPECT_EQ(r.summary.phtFilesWritten, serial.summary.phtFilesWritten);
    EXPECT_EQ(r.options.running, 0);
  }
}

// An interrupt with two frames under way: both finish and are reported
// whole, in order; no later frame is started or leaves a trace.
TEST(KestruneRunLoop, ParallelTerminationFinishesTheFramesUnderWay) {
  FakeSteps fake;
  std::atomic<bool> terminate{false};
  std::atomic<int> started{0};
  fake.onReduce = [&](const std::string& path) {
    ++started;
    // Both frames wait until both are under way; the second asks to stop.
    while (started.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The first frame is still under way when the stop comes, however the
    // threads are scheduled.
    if (path == "2.fits") terminate = true;
    else while (!terminate.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  RecordedRun r;
  r.run({"1.fits", "2.fits", "3.fits", "4.fits", "5.fits", "6.fits"}, fake, "/tmp/", [&] { return terminate.load(); },
        {}, 2);
  const std::string sep = kFrameSeparator;
  const std::vector<std::string> expectedLog = {
      "1.fits", "reduce 1.fits -> 5", "write 1.fits FIELD 5", sep,
      "2.fits", "reduce 2.fits -> 5", "write 2.fits FIELD 5", sep,
  };
  EXPECT_EQ(r.logLines, expectedLog);
  EXPECT_EQ(fake.reducedPaths.size(), 2u);
  EXPECT_EQ(fake.writtenNames, (std::vector<std::string>{"1.fits", "2.fits"}));
  EXPECT_TRUE(r.summary.interrupted);
  EXPECT_EQ(r.summary.framesProcessed, 2);
  EXPECT_EQ(r.progress.back(), 0);
  EXPECT_EQ(r.titles.back(), "Kestrune");
}

// Two archives under way at once with entries of the same name each reduce
// their own entry.
TEST(KestruneRunLoop, ParallelArchivesDoNotShareEntries) {
  ScratchFolder scratch;
  const std::string tempParent = scratch.path() + "tmp/";
  fs::create_directory(tempParent);
  std::vector<std::string> frames;
  for (int i = 0; i < 4; ++i) {
    frames.push_back(scratch.file("a" + std::to_string(i) + ".zip"));
    ASSERT_TRUE(kestrune_test::WriteZip(frames.back(), {{"frame.fits", "CONTENT " + std::to_string(i)}}));
  }
  FakeSteps fake;
  std::mutex mutex;
  std::vector<std::string> contents;
  fake.onReduce = [&](const std::string& path) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard<std::mutex> lock(mutex);
    contents.push_back(kestrune_test::ReadFileBytes(path));
  };
  RecordedRun r;
  r.run(frames, fake, tempParent, {}, {}, 2);
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"CONTENT 0", "CONTENT 1", "CONTENT 2", "CONTENT 3"}));
  EXPECT_EQ(fake.writtenNames, frames);
  EXPECT_TRUE(fs::is_empty(tempParent));
}

// An XY DAT file that cannot be written switches DAT writing off for the
// rest of the run, serial or side by side, and the summary tells the caller,
// whose own record the run leaves alone.
TEST(KestruneRunLoop, FailedXyDatFileSwitchesDatWritingOffForTheRest) {
  for (int jobs : {1, 3}) {
    FakeSteps fake;
    fake.datFailures = {"b.fits", "d.fits"};
    RecordedRun r;
    r.options.writeXyDat = 1;
    r.run({"a.fits", "b.fits", "c.fits", "d.fits"}, fake, "/tmp/", {}, {}, jobs);
    EXPECT_EQ(fake.saveWriteXyDat, (std::vector<int>{1, 1, 0, 0})) << jobs << " jobs";
    EXPECT_TRUE(r.summary.xyDatSwitchedOff) << jobs << " jobs";
    ASSERT_EQ(r.outcomes.size(), 4u) << jobs << " jobs";
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(r.outcomes[i].index, i) << jobs << " jobs";
      EXPECT_EQ(r.outcomes[i].xyDatSwitchedOff, i == 1) << i << ", " << jobs << " jobs";
    }
    EXPECT_EQ(r.summary.phtFilesWritten, 4) << jobs << " jobs";
    EXPECT_EQ(r.summary.framesReduced, 4) << jobs << " jobs";
    EXPECT_EQ(r.options.writeXyDat, 1) << jobs << " jobs";
  }
  // Without the option nothing fails and nothing is switched off.
  FakeSteps fake;
  fake.datFailures = {"b.fits"};
  RecordedRun r;
  r.run({"a.fits", "b.fits"}, fake);
  EXPECT_EQ(fake.saveWriteXyDat, (std::vector<int>{0, 0}));
  EXPECT_FALSE(r.summary.xyDatSwitchedOff);
  ASSERT_EQ(r.outcomes.size(), 2u);
  EXPECT_FALSE(r.outcomes[0].xyDatSwitchedOff || r.outcomes[1].xyDatSwitchedOff);
}

TEST(KestruneRunLoop, NoFramesStillRestoresTheReadyState) {
  FakeSteps fake;
  RecordedRun r;
  r.run({}, fake);
  EXPECT_EQ(r.events, (std::vector<std::string>{"progress:0", "title:Kestrune"}));
  EXPECT_EQ(r.options.running, 0);
}

}  // namespace
}  // namespace kestrune
