// "&Reduce" in the window: the worker thread over real synthetic frames, the
// log, progress and title it hands back, and "Interrupt".
#include <QCheckBox>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "reducer/astrometry/write_photometry.h"
#include "reducer/run/command_line.h"
#include "reducer/ui/tests/fake_dialogs.h"
#include "reducer/ui/reducer_window.h"
#include "reducer/run/tests/test_field.h"
#include "reducer/ui/tests/window_helpers.h"

namespace {
namespace fs = std::filesystem;
using kestrune_test::Control;
using kestrune_test::FakeDialogs;
using kestrune_test::MemoLines;
using kestrune_test::ServeUntil;

QStringList ToQt(const std::vector<std::string>& paths) {
  QStringList list;
  for (const std::string& p : paths) list << QString::fromStdString(p);
  return list;
}

// Records every value the progress bar and the application title take.
struct RunWatcher {
  std::vector<int> progress;
  std::vector<std::string> titles;
  QMetaObject::Connection a, b;
  explicit RunWatcher(kestrune::ReducerWindow& form) {
    a = QObject::connect(Control<QProgressBar>(form, "ProgBar"), &QProgressBar::valueChanged,
                         [this](int v) { progress.push_back(v); });
    b = QObject::connect(qGuiApp, &QGuiApplication::applicationDisplayNameChanged,
                         [this] { titles.push_back(QGuiApplication::applicationDisplayName().toStdString()); });
  }
  ~RunWatcher() {
    QObject::disconnect(a);
    QObject::disconnect(b);
  }
};

void ExpectReadyState(kestrune::ReducerWindow& form) {
  EXPECT_FALSE(form.isRunning());
  EXPECT_EQ(Control<QPushButton>(form, "StartButton")->text(), "&Reduce");
  EXPECT_TRUE(Control<QPushButton>(form, "StartButton")->isEnabled());
  for (const char* name : {"OpenButton", "ExitButton"}) EXPECT_TRUE(Control<QPushButton>(form, name)->isEnabled()) << name;
  for (const char* name : {"PageControl1", "TabSheet1", "TabSheet2"})
    EXPECT_TRUE(Control<QWidget>(form, name)->isEnabled()) << name;
  EXPECT_EQ(Control<QProgressBar>(form, "ProgBar")->value(), 0);
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Kestrune");
  EXPECT_EQ(form.runOptions().running, 0);
}

TEST(KestruneWindowRun, ThreeFramesGiveTheCommandLineLogProgressAndTitles) {
  kestrune_test::SyntheticNight night({"21:03:15", "", "22:10:00"});
  FakeDialogs dialogs;
  kestrune::ReducerWindow form(&dialogs, night.scratch.path());
  form.setJobCount(3);  // all three frames at once; compared below with one at a time
  dialogs.openFilesAnswers = {ToQt(night.frames)};
  Control<QPushButton>(form, "OpenButton")->click();
  RunWatcher watch(form);

  Control<QPushButton>(form, "StartButton")->click();
  // Running: only "Interrupt" and "&About" stay usable.
  EXPECT_TRUE(form.isRunning());
  EXPECT_EQ(Control<QPushButton>(form, "StartButton")->text(), "Interrupt");
  EXPECT_TRUE(Control<QPushButton>(form, "StartButton")->isEnabled());
  EXPECT_TRUE(Control<QPushButton>(form, "AboutButton")->isEnabled());
  for (const char* name : {"OpenButton", "ExitButton"}) EXPECT_FALSE(Control<QPushButton>(form, name)->isEnabled());
  EXPECT_FALSE(Control<QWidget>(form, "PageControl1")->isEnabled());
  EXPECT_EQ(Control<QTabWidget>(form, "PageControl1")->currentWidget()->objectName(), "TabSheet2");

  ASSERT_TRUE(ServeUntil([&] { return !form.isRunning(); }));
  ExpectReadyState(form);
  EXPECT_EQ(watch.progress, (std::vector<int>{16, 33, 49, 66, 82, 100, 0}));
  EXPECT_EQ(watch.titles, (std::vector<std::string>{"Kestrune... 33%", "Kestrune... 66%", "Kestrune... 100%", "Kestrune"}));
  EXPECT_EQ(kestrune_test::FilesEndingWith(night.scratch.path() + "night", ".pht").size(), 2u);
  EXPECT_EQ(form.lastRunSummary().phtFilesWritten, 2);

  // The command line over the same frames prints the same lines, then its summary.
  const std::vector<std::string> windowLines = MemoLines(form);
  kestrune::ReduceArguments args;
  args.baseFolder = night.scratch.path();
  args.frames = night.frames;
  args.jobs = 1;
  std::ostringstream out;
  EXPECT_EQ(kestrune::RunReduceCommand(args, out, nullptr), kestrune::kExitFailure);
  std::vector<std::string> cliLines = kestrune_test::SplitLines(out.str());
  ASSERT_FALSE(cliLines.empty());
  EXPECT_EQ(cliLines.back(), "Frames reduced: 2 of 3, PHT files written: 2");
  // The window's log ends with the same summary line.
  EXPECT_EQ(windowLines, cliLines);
  ASSERT_GT(windowLines.size(), 6u);
  EXPECT_EQ(windowLines.front(), night.frames[0]);
  EXPECT_EQ(windowLines[windowLines.size() - 2], kestrune::kFrameSeparator);

  // The file list stays: "&Reduce" runs the same frames again, log cleared first.
  Control<QPushButton>(form, "StartButton")->click();
  ASSERT_TRUE(ServeUntil([&] { return !form.isRunning(); }));
  EXPECT_EQ(MemoLines(form), windowLines);
}

TEST(KestruneWindowRun, InterruptDuringTheSecondOfFiveFrames) {
  kestrune_test::SyntheticNight night({"20:00:00", "20:30:00", "21:00:00", "21:30:00", "22:00:00"});
  FakeDialogs dialogs;
  kestrune::ReducerWindow form(&dialogs, night.scratch.path());
  form.setJobCount(1);  // one frame at a time: the third cannot be under way already
  // The second frame waits inside its reduction until the interrupt has been
  // asked for, then is reduced for real.
  kestrune::FrameSteps steps = kestrune::StandardFrameSteps();
  std::atomic<bool> secondStarted{false};
  const std::string second = night.frames[1];
  auto realReduce = steps.reduce;
  steps.reduce = [&, realReduce](const kestrune::FrameJob& job, const kestrune::LogSink& log) {
    if (job.framePath == second) {
      secondStarted = true;
      QElapsedTimer timer;
      timer.start();
      while (!QThread::currentThread()->isInterruptionRequested() && timer.elapsed() < 20000) QThread::msleep(5);
    }
    return realReduce(job, log);
  };
  form.setFrameSteps(steps);
  dialogs.openFilesAnswers = {ToQt(night.frames)};
  Control<QPushButton>(form, "OpenButton")->click();
  RunWatcher watch(form);
  Control<QPushButton>(form, "StartButton")->click();
  ASSERT_TRUE(ServeUntil([&] { return secondStarted.load(); }));

  Control<QPushButton>(form, "StartButton")->click();  // "Interrupt": returns once the worker has ended
  ExpectReadyState(form);
  const std::vector<std::string> lines = MemoLines(form);
  for (size_t k = 2; k < 5; ++k)
    EXPECT_EQ(std::find(lines.begin(), lines.end(), night.frames[k]), lines.end()) << night.frames[k];
  const auto secondAt = std::find(lines.begin(), lines.end(), second);
  ASSERT_NE(secondAt, lines.end());
  EXPECT_NE(std::find_if(secondAt, lines.end(), [](const std::string& l) { return l.rfind("Astrometry fit", 0) == 0; }),
            lines.end());
  EXPECT_EQ(lines.back(), "Frames reduced: 2 of 5, PHT files written: 2");
  EXPECT_EQ(lines[lines.size() - 2], kestrune::kFrameSeparator);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(kestrune::kFrameSeparator)), 2);
  EXPECT_EQ(kestrune_test::FilesEndingWith(night.scratch.path() + "night", ".pht").size(), 2u);
  EXPECT_EQ(watch.progress, (std::vector<int>{10, 20, 30, 40, 0}));
  EXPECT_EQ(watch.titles, (std::vector<std::string>{"Kestrune... 20%", "Kestrune... 40%", "Kestrune"}));
  EXPECT_TRUE(form.lastRunSummary().interrupted);
}

}  // namespace

namespace {

// An XY DAT file that cannot be written switches DAT writing off for the rest
// of the run; afterwards the window's own option is off as well, while its
// check box stays as the user left it.
TEST(KestruneWindowRun, FailedXyDatFileSwitchesTheOptionOff) {
  kestrune_test::SyntheticNight night({"21:03:15", "22:10:00"});
  FakeDialogs dialogs;
  kestrune::ReducerWindow form(&dialogs, night.scratch.path());
  form.setJobCount(1);
  auto* writeXyDat = Control<QCheckBox>(form, "CheckBox3");
  writeXyDat->click();
  ASSERT_TRUE(writeXyDat->isChecked());
  ASSERT_EQ(form.runOptions().writeXyDat, 1);
  fs::create_directories(kestrune::XyDatFilePath(night.frames[0]));  // a folder in the way
  dialogs.openFilesAnswers = {ToQt(night.frames)};
  Control<QPushButton>(form, "OpenButton")->click();
  Control<QPushButton>(form, "StartButton")->click();
  ASSERT_TRUE(ServeUntil([&] { return !form.isRunning(); }));
  ExpectReadyState(form);

  const std::vector<std::string> lines = MemoLines(form);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "I/O ERROR: Cannot open output XY DAT file!"), 1);
  EXPECT_EQ(form.lastRunSummary().phtFilesWritten, 2);
  EXPECT_TRUE(form.lastRunSummary().xyDatSwitchedOff);
  EXPECT_FALSE(fs::exists(kestrune::XyDatFilePath(night.frames[1])));
  EXPECT_EQ(form.runOptions().writeXyDat, 0);
  EXPECT_TRUE(writeXyDat->isChecked());
}

// A step that throws (out of memory, say) ends the run but not the program,
// and the window comes back ready.
TEST(KestruneWindowRun, AFailingStepStillRestoresTheReadyState) {
  kestrune_test::ScratchFolder base;
  FakeDialogs dialogs;
  kestrune::ReducerWindow form(&dialogs, base.path());
  kestrune::FrameSteps steps = kestrune::StandardFrameSteps();
  steps.reduce = [](const kestrune::FrameJob&, const kestrune::LogSink&) -> kestrune::FrameReduction {
    throw std::runtime_error("no memory for the frame");
  };
  form.setFrameSteps(steps);
  dialogs.openFilesAnswers = {QStringList{"a.fits", "b.fits"}};
  Control<QPushButton>(form, "OpenButton")->click();
  Control<QPushButton>(form, "StartButton")->click();
  ASSERT_TRUE(ServeUntil([&] { return !form.isRunning(); }));
  ExpectReadyState(form);
  EXPECT_EQ(MemoLines(form), (std::vector<std::string>{"a.fits", "ERROR: no memory for the frame"}));
}

}  // namespace
