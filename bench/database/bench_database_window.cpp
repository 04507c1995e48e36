// The database window with a big field: 2000 stars x 300 observations.
// Loading the DBE file, then the window's drawing steps one by one and all
// together as "Load database" runs them (goal: under 1 s in all), and
// scrolling the grid, which must never rebuild it (the "resets" counter
// stays 0).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "database/core/dbe_file.h"
#include "database/core/folders.h"
#include "database/ui/grid_table_model.h"
#include "database/ui/morvane_dialogs.h"
#include "database/ui/morvane_window.h"
#include "database/core/star_statistics.h"

namespace fs = std::filesystem;
using namespace morvane;

namespace {

constexpr int kStars = 2000;
constexpr int kObservations = 300;

// Prints database messages to stderr instead of showing them.
class QuietSink : public DatabaseSink {
 public:
  void ShowMessage(const std::string& caption, const std::string& text) override {
    std::fprintf(stderr, "%s %s\n", caption.c_str(), text.c_str());
  }
};

// Message boxes print; no modal window is ever opened by these runs.
class PrintingDialogs : public MorvaneDialogs {
 public:
  void ShowMessage(QWidget*, const QString& caption, const QString& text) override {
    std::fprintf(stderr, "%s %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
  }
  // Questions are answered no, file dialogs return nothing and modal dialogs report 0, so no step
  // waits for a user.
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return false; }
  QString GetOpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QStringList GetOpenFileNames(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QString GetSaveFileName(QWidget*, const QString&, const QString&, const QString&, QString*) override { return {}; }
  int ExecModal(QDialog&) override { return 0; }
};

struct Fixture {
  fs::path folder;
  fs::path dbe;
  MorvaneFolders folders;

  // Builds the test field once in a fresh temporary folder and saves it as V_BIG.dbe through
  // SaveDatabase with default settings.
  Fixture() {
    std::string pattern = (fs::temp_directory_path() / "bench-window-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    folder = ::mkdtemp(name.data());
    folders = {folder / "DBEs", folder / "VARIABLES"};
    CreateFolders(folders);
    dbe = folders.dbeFolder / "V_BIG.dbe";
    // Every star in about 95 % of the observations.
    PhotometryDatabase db;
    db.fieldName = "V_BIG";
    // Observations are 0.37 days apart.
    for (int o = 0; o < kObservations; ++o) db.observationTimes.push_back(3000.0 + o * 0.37);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    for (int k = 0; k < kStars; ++k) {
      DatabaseStar star;
      star.ra = 5.0 + unit(rng) * 0.5;
      star.dec = 30.0 + unit(rng) * 0.5;
      // Every 97th star is marked variable, starting with star 0.
      star.variable = k % 97 == 0;
      const float mag = 9.0f + 6.0f * static_cast<float>(unit(rng));
      int32_t count = 0;
      for (int o = 0; o < kObservations; ++o) {
        // Each cell is skipped with probability 0.05; count records how many cells the star got,
        // so counts always match cells.
        if (unit(rng) < 0.05) continue;
        db.cells.push_back(DatabaseCell{star.ra, star.dec, mag + noise(rng), 0.01f, o});
        ++count;
      }
      // meanMag is the star's magnitude before noise.
      star.meanMag = mag;
      db.stars.push_back(star);
      db.counts.push_back(count);
    }
    QuietSink sink;
    SaveDatabase(dbe, db, DatabaseSettings(), sink);
  }
  // Errors are ignored, so removal at exit cannot throw.
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

// Created on first use; the folder is removed when the static is destroyed at exit.
Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

void BM_LoadDatabase(benchmark::State& state) {
  QuietSink sink;
  for (auto _ : state) {
    // A fresh database and fresh settings each time, so every iteration is a full load.
    PhotometryDatabase db;
    DatabaseSettings settings;
    benchmark::DoNotOptimize(LoadDatabase(Data().dbe, db, settings, sink));
  }
}
BENCHMARK(BM_LoadDatabase)->Unit(benchmark::kMillisecond);

// "Load database" as the window runs it: load, statistics, grid, field map,
// variability diagram and the first light curve.
void BM_LoadAndDrawAll(benchmark::State& state) {
  PrintingDialogs dialogs;
  MorvaneWindow window(&dialogs, Data().folders);
  // The window is shown so that drawing reaches visible widgets.
  window.show();
  const QString path = QString::fromStdString(Data().dbe.string());
  for (auto _ : state) {
    benchmark::DoNotOptimize(window.LoadAndShowDatabase(path));
    // Pending events, including repaints queued by the load, run inside the timed iteration.
    QApplication::processEvents();
  }
  // Number of grid rows after the last load.
  state.counters["rows"] = window.GridModel()->GridRowCount();
}
BENCHMARK(BM_LoadAndDrawAll)->Unit(benchmark::kMillisecond)->UseRealTime();

// Step is a member function of the window. The database is loaded before the loop, so only that
// step is timed.
template <void (MorvaneWindow::*Step)()>
void BM_WindowStep(benchmark::State& state) {
  PrintingDialogs dialogs;
  MorvaneWindow window(&dialogs, Data().folders);
  window.show();
  window.LoadAndShowDatabase(QString::fromStdString(Data().dbe.string()));
  for (auto _ : state) {
    (window.*Step)();
    QApplication::processEvents();
  }
}
BENCHMARK(BM_WindowStep<&MorvaneWindow::AnalyseStars>)
    ->Name("BM_AnalyseStars")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WindowStep<&MorvaneWindow::DrawGrid>)
    ->Name("BM_DrawGrid")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WindowStep<&MorvaneWindow::DrawFieldMap>)
    ->Name("BM_DrawFieldMap")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WindowStep<&MorvaneWindow::DrawVariabilityDiagram>)
    ->Name("BM_DrawVariabilityDiagram")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One page down and one page right through the grid, painted each time.
void BM_ScrollGrid(benchmark::State& state) {
  PrintingDialogs dialogs;
  MorvaneWindow window(&dialogs, Data().folders);
  window.show();
  window.LoadAndShowDatabase(QString::fromStdString(Data().dbe.string()));
  int resets = 0;
  // Counts every modelReset of the grid model during scrolling.
  QObject::connect(window.GridModel(), &QAbstractItemModel::modelReset, [&] { ++resets; });
  QTableView* grid = window.findChild<QTableView*>("Grid");
  QScrollBar* down = grid->verticalScrollBar();
  QScrollBar* right = grid->horizontalScrollBar();
  for (auto _ : state) {
    // Advances one page and wraps to the top when the next page would pass the maximum. Example:
    // with maximum 1000 and page step 300, the values run 300, 600, 900, 0.
    down->setValue(down->value() + down->pageStep() > down->maximum() ? 0 : down->value() + down->pageStep());
    right->setValue(right->value() + right->pageStep() > right->maximum() ? 0 : right->value() + right->pageStep());
    // grab renders the viewport, so painting the newly visible cells is part of each iteration.
    benchmark::DoNotOptimize(grid->viewport()->grab());
  }
  state.counters["resets"] = resets;
  if (resets != 0) state.SkipWithError("scrolling rebuilt the grid");
}
BENCHMARK(BM_ScrollGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // When no platform is chosen, offscreen lets the widgets run without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication is created before any benchmark runs because the window benchmarks build widgets;
  // this is why the file has its own main instead of BENCHMARK_MAIN.
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Arguments left over after benchmark::Initialize are reported as an error and end the run with
  // status 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
