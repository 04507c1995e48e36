// Morvane's two heavy operations:
//  - "Add observations" of 300 PHT files of 2000 stars each into one field,
//    with flushed saves (goal: under 10 s in total), and of 125, 250, 500
//    and 1000 files in one selection, timed in CPU seconds, with the growth
//    per doubling of the file count (goal: 1000 files under 4 s, at most
//    2.2x per doubling);
//  - the AoV search of 200 stars x 300 observations over 100 days with the
//    dialog's defaults (results kept: period, FAP, amplitude, results file),
//    on one and on all cores; one star's bare periodogram against its whole
//    search; side by side with a
//    straightforward single-frequency implementation and with a numpy
//    reference vectorised over the frequencies.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/angle_units.h"
#include "database/core/add_observations.h"
#include "database/core/aov_search.h"
#include "database/core/dbe_file.h"
#include "database/core/folders.h"
#include "database/core/star_statistics.h"

namespace fs = std::filesystem;
using namespace morvane;

namespace {

// Prints the database's messages to stderr instead of showing them.
class QuietSink : public DatabaseSink {
 public:
  void ShowMessage(const std::string& caption, const std::string& text) override {
    std::fprintf(stderr, "%s %s\n", caption.c_str(), text.c_str());
  }
};

// mkdtemp needs a writable, NUL-terminated buffer, so the pattern is copied into a vector; mkdtemp
// replaces the trailing XXXXXX and creates the folder.
fs::path MakeTempFolder() {
  std::string pattern = (fs::temp_directory_path() / "bench-database-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  return ::mkdtemp(name.data());
}

// 300 frames of one field: 2000 stars on a jittered grid about 12 pixels
// apart (2"/pixel), each frame missing a few stars and adding a few
// spurious ones, written as the reducer writes PHT files.
struct PhtSet {
  fs::path folder;
  std::vector<fs::path> files;
  // Removal errors go into the error_code and are ignored.
  ~PhtSet() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

// Builds 2000 star positions on a 50 x 40 grid, then writes 1000 files. Each file is a text header
// followed by one line per kept star and 10 spurious lines.
PhtSet MakePhtSet() {
  PhtSet set;
  set.folder = MakeTempFolder();
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  // Positional jitter of 0.2 arcseconds, expressed in degrees; the RA part is divided by 15 below
  // because RA is in hours.
  std::normal_distribution<double> jitter(0.0, 0.2 / 3600);
  const int kStars = 2000;
  const double dec0 = 40.0, spacing = 24.0 / 3600;
  std::vector<double> ra(kStars), dec(kStars), mag(kStars);
  for (int i = 0; i < kStars; ++i) {
    dec[i] = dec0 + (i / 50) * spacing + 0.3 * spacing * u(rng);
    // The RA step is divided by 15 (degrees to hours) and by cos(dec0), so one step in RA spans
    // the same 24 arcseconds on the sky as one step in dec.
    ra[i] = 10.0 + (i % 50) * spacing / 15 / std::cos(dec0 * tellwyn::kPi / 180) + 0.3 * spacing / 15 * u(rng);
    mag[i] = 9.0 + 7.0 * u(rng);
  }
  char line[160];
  for (int f = 0; f < 1000; ++f) {
    // Frames are 0.37 days apart with at most 0.01 days of scatter, so times increase with the
    // file index.
    double jd = 2453000.0 + f * 0.37 + 0.01 * u(rng);
    std::string text;
    std::vector<int> rows;
    for (int i = 0; i < kStars; ++i)
      if (u(rng) > 0.02) rows.push_back(i);
    int spurious = 10;
    auto header = [&](const char* format, auto value) {
      std::snprintf(line, sizeof line, format, value);
      text += line;
    };
    header("FIELD                 =%17s\r\n", "V_BENCH");
    // NSTARS counts both the kept and the spurious lines.
    header("NSTARS                =%17d\r\n", static_cast<int>(rows.size()) + spurious);
    header("JD                    =%17.8f\r\n", jd);
    header("EQUINOX               =%17.8f\r\n", 2004.1);
    header("RA (hours)            =%17.6f\r\n", 10.2);
    header("DEC (deg)             =%17.6f\r\n", dec0);
    header("FIELD ROTATION (deg)  =%17.6f\r\n", 0.1);
    header("PIXSCALE              =%17.6f\r\n", 2.0);
    header("AST_ERROR (pix)       =%17.6f\r\n", 0.2);
    for (int i : rows) {
      std::snprintf(line, sizeof line, "%17.12lf %17.12lf %7.4f %7.4f %6.4f %5.1f %5.1f\r\n",
                    ra[i] + jitter(rng) / 15, dec[i] + jitter(rng), mag[i] + 0.01 * u(rng), 0.01, 2.5, 100.0, 100.0);
      text += line;
    }
    for (int s = 0; s < spurious; ++s) {
      std::snprintf(line, sizeof line, "%17.12lf %17.12lf %7.4f %7.4f %6.4f %5.1f %5.1f\r\n", 10.0 + u(rng) * 0.1,
                    dec0 + u(rng) * 0.6, 17.0, 0.2, 2.5, 100.0, 100.0);
      text += line;
    }
    fs::path path = set.folder / ("V_BENCH_" + std::to_string(f) + ".pht");
    // Binary mode keeps the CR LF line ends exactly as formatted.
    std::ofstream(path, std::ios::binary) << text;
    set.files.push_back(path);
  }
  return set;
}

const std::vector<fs::path>& PhtFiles() {
  // Built on first use and shared by every benchmark; the static's destructor removes the folder
  // at exit.
  static PhtSet set = MakePhtSet();
  return set.files;
}

// The first range(0) files are taken from the front of the set, so range(0) must not exceed 1000.
// range(1) chooses between one AddObservations call per file and one call for all files.
void BM_AddObservations(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  const bool fileByFile = state.range(1) != 0;
  fs::path folder = MakeTempFolder();
  std::vector<fs::path> files(PhtFiles().begin(), PhtFiles().begin() + count);
  MorvaneFolders folders{folder / "DBEs", folder / "VARIABLES"};
  QuietSink sink;
  for (auto _ : state) {
    // Clearing and recreating the DBE folder is untimed, so each iteration adds into an empty
    // database; the registry refresh is timed.
    state.PauseTiming();
    fs::remove_all(folders.dbeFolder);
    CreateFolders(folders);
    state.ResumeTiming();
    FieldRegistry registry = RefreshRegistry(folders.dbeFolder);
    DatabaseSettings settings;
    if (fileByFile) {
      for (const fs::path& f : files) AddObservations({f}, folders, registry, settings, sink);
    } else {
      AddObservations(files, folders, registry, settings, sink);
    }
  }
  // After the loop, the field file is loaded once more to report how many stars and cells the last
  // iteration produced; its name follows the FIELD header of the files.
  PhotometryDatabase db;
  DatabaseSettings settings;
  LoadDatabase(folders.dbeFolder / "V_BENCH.dbe", db, settings, sink);
  state.counters["stars"] = db.StarCount();
  state.counters["cells"] = static_cast<double>(db.CellCount());
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(count) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
  fs::remove_all(folder);
}

// CPU time of every thread of the process, unaffected by other load on the machine.
double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// The AoV test set: 200 stars x 300 observations over 100 days.
const PhotometryDatabase& AovDatabase() {
  // Filled on the first call; the StarCount check makes later calls return the same database.
  static PhotometryDatabase db;
  if (db.StarCount() > 0) return db;
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::normal_distribution<double> noise(0.0, 0.02);
  db.fieldName = "V_AOV";
  for (int o = 0; o < 300; ++o) db.observationTimes.push_back(3000.0 + 100.0 * o / 299.0);
  for (int k = 0; k < 200; ++k) {
    DatabaseStar star;
    star.ra = 5.0 + k * 0.001;
    star.dec = 10.0;
    db.stars.push_back(star);
    db.counts.push_back(300);
    // A period is drawn for every star even when its amplitude is 0, so every star uses the same
    // number of draws. Every fourth star carries a 0.2-mag sinusoid.
    double period = 0.3 + 20 * u(rng), amplitude = (k % 4 == 0) ? 0.2 : 0.0;
    for (int o = 0; o < 300; ++o) {
      float mag = static_cast<float>(12 + amplitude * std::sin(2 * tellwyn::kPi * db.observationTimes[o] / period) + noise(rng));
      // Cells are appended star by star, so star k's 300 cells start at index k*300.
      db.cells.push_back(DatabaseCell{star.ra, star.dec, mag, 0.02f, o});
    }
  }
  return db;
}

void BM_AovSearch(benchmark::State& state) {
  // Works on a copy, so AnalyseStars and the search use local data and the shared set stays as
  // built.
  PhotometryDatabase db = AovDatabase();
  DatabaseSettings settings;
  settings.minDataPoints = 15;
  settings.exportHjd = false;
  QuietSink sink;
  // Statistics are computed before the loop and are not part of the measurement.
  AnalyseStars(db, settings.minDataPoints, sink);
  AovOptions options;
  options.threads = static_cast<unsigned>(state.range(0));
  fs::path folder = MakeTempFolder();
  int flagged = 0;
  double cpu = 0.0;
  for (auto _ : state) {
    double before = ProcessCpuSeconds();
    AovRunResult result = RunAoVSearch(db, settings, options, folder, sink);
    // Only the search is counted; the total over all iterations is divided per star below.
    cpu += ProcessCpuSeconds() - before;
    flagged = static_cast<int>(result.variables.size());
  }
  state.counters["flagged"] = flagged;
  // CPU time of all threads per star: the cost on one core, whatever else
  // runs on the machine.
  state.counters["cpu-s/star"] = cpu / (200.0 * state.iterations());
  state.counters["stars/s"] = benchmark::Counter(200.0 * state.iterations(), benchmark::Counter::kIsRate);
  // kInvert turns the rate into seconds per star.
  state.counters["s/star"] = benchmark::Counter(200.0 * state.iterations(),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  fs::remove_all(folder);
}

// One 300-point star over 100 days with the dialog's defaults: the bare
// periodogram (power only) against the whole per-star search that the
// search keeps (peak refinement, harmonic check, FAP, amplitude).
AovSeries BenchSeries(int star) {
  const PhotometryDatabase& db = AovDatabase();
  // Star k starts at cell k*300 because AovDatabase stores 300 cells per star, in order.
  return BuildAovSeries(db, star, static_cast<int64_t>(star) * 300, 0.0f);
}

void BM_AovPeriodogramPerStar(benchmark::State& state) {
  const AovSeries s = BenchSeries(static_cast<int>(state.range(0)));
  double power = 0.0;
  for (auto _ : state)
    benchmark::DoNotOptimize(power = AovPeriodogram(10.0, 0.002, s.t.data(), s.m.data(), s.w.data(), 300, 5, 0.1));
  state.counters["power"] = power;
  state.counters["s/star"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_AovSearchSeriesPerStar(benchmark::State& state) {
  const AovSeries s = BenchSeries(static_cast<int>(state.range(0)));
  AovStarResult result;
  for (auto _ : state) benchmark::DoNotOptimize(result = SearchAovSeries(s, AovOptions()));
  state.counters["power"] = result.power;
  state.counters["period"] = result.bestPeriod;
  state.counters["fap"] = result.fap;
  state.counters["s/star"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The statistic written down directly: std::complex, exp per point and
// frequency, one pass per inner product.
double StraightforwardPower(const std::vector<double>& t, const std::vector<double>& m, const std::vector<double>& w,
                            double fmin, double fmax, int nh, double accuracy) {
  using C = std::complex<double>;
  // Times are shifted to start at 0 and magnitudes are centred on their mean; total is the
  // weighted sum of squares that theta is measured against.
  const size_t n = t.size();
  double tmin = t.front(), tmax = t.back(), mean = 0.0;
  for (double v : m) mean += v;
  mean /= n;
  std::vector<double> s(n), r(n);
  double total = 0.0;
  for (size_t i = 0; i < n; ++i) {
    s[i] = t[i] - tmin;
    r[i] = m[i] - mean;
    total += w[i] * r[i] * r[i];
  }
  // The frequency step is accuracy divided by the time span. Example: 0.1 over 100 days gives
  // 0.001, so the range 0.002..10 yields 9998 frequencies.
  double step = accuracy / (tmax - tmin);
  long nf = static_cast<long>((fmax - fmin) / step);
  std::vector<C> z(n), cf(n), ph(n), prev(n), zn(n);
  double best = 0.0, worst = 1000.0;
  for (long f = 0; f < nf; ++f) {
    double omega = 2 * tellwyn::kPi * (fmin + f * step);
    for (size_t i = 0; i < n; ++i) {
      // z is exp(i omega s) for each point; cf is the residual multiplied by nh times that phase.
      z[i] = std::exp(C(0, omega * s[i]));
      cf[i] = r[i] * std::exp(C(0, nh * omega * s[i]));
    }
    C alpha;
    double sum = 0.0;
    // Builds 2nh+1 orthogonal functions, each by recurrence from the previous one, with zn holding
    // z to the power j. Each function adds the squared, normalised projection of cf to sum.
    for (int j = 0; j < 2 * nh + 1; ++j) {
      for (size_t i = 0; i < n; ++i) {
        ph[i] = j == 0 ? C(1) : z[i] * prev[i] - alpha * zn[i] * std::conj(prev[i]);
        zn[i] = j == 0 ? C(1) : zn[i] * z[i];
      }
      C a, b, c;
      double norm = 0.0;
      for (size_t i = 0; i < n; ++i) a += w[i] * z[i] * ph[i] * std::conj(ph[i]);
      for (size_t i = 0; i < n; ++i) b += w[i] * zn[i] * std::conj(ph[i]) * std::conj(ph[i]);
      for (size_t i = 0; i < n; ++i) norm += w[i] * std::norm(ph[i]);
      for (size_t i = 0; i < n; ++i) c += w[i] * cf[i] * std::conj(ph[i]);
      alpha = a / b;
      c /= std::sqrt(norm);
      sum += std::norm(c);
      // prev keeps this round's functions for the next recurrence step.
      prev = ph;
    }
    double theta = sum / total;
    if (theta > best) best = theta;
    if (theta < worst) worst = theta;
  }
  // The result is the spread of theta over all frequencies: largest minus smallest.
  return best - worst;
}

void BM_AovStraightforwardPerStar(benchmark::State& state) {
  const PhotometryDatabase& db = AovDatabase();
  std::vector<double> t, m, w;
  // Uses star 0's cells (the first 300), with times shifted by 2450000 and weights of 1/0.02^2.
  for (int o = 0; o < 300; ++o) {
    t.push_back(db.observationTimes[o] + 2450000.0);
    m.push_back(db.cells[o].mag);
    w.push_back(1.0 / (0.02 * 0.02));
  }
  double power = 0.0;
  for (auto _ : state) benchmark::DoNotOptimize(power = StraightforwardPower(t, m, w, 0.002, 10.0, 2, 0.1));
  // The fast periodogram on the same data, run once outside the timed loop for comparison.
  double fast = AovPeriodogram(10.0, 0.002, t.data(), m.data(), w.data(), 300, 5, 0.1);
  state.counters["power"] = power;
  state.counters["fast-power"] = fast;
  state.counters["s/star"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The numpy reference, run by the interpreter with numpy (one star per run).
void BM_AovNumpyReferencePerStar(benchmark::State& state) {
#ifdef REFERENCE_PYTHON
  const std::string command = std::string(REFERENCE_PYTHON) + " " + AOV_REFERENCE_SCRIPT + " 1 300 100 2>/dev/null";
  double perStar = 0.0, cpuPerStar = 0.0;
  for (auto _ : state) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    // The reported figures are the script's own timings from its last run, not the benchmark
    // timer's.
    if (!pipe || std::fscanf(pipe, "%lf %lf", &perStar, &cpuPerStar) != 2) {
      if (pipe) ::pclose(pipe);
      state.SkipWithError("the numpy reference could not run");
      return;
    }
    ::pclose(pipe);
  }
  state.counters["s/star"] = perStar;
  state.counters["cpu-s/star"] = cpuPerStar;
#else
  state.SkipWithError("no reference interpreter configured");
#endif
}

}  // namespace

// One selection of n files; CPU seconds of the process (the machine is
// shared, so wall time says little), and the ratio to the run with half as
// many files.
void BM_AddObservationsScaling(benchmark::State& state) {
  // Static, so each run can find the result for half its file count. Because the registrations run
  // in the order 125, 250, 500, 1000, every run after the first gets a ratio. Example: 1.1 s at
  // 500 against 0.5 s at 250 reports 2.2.
  static std::map<int64_t, double> cpuByCount;
  const size_t count = static_cast<size_t>(state.range(0));
  fs::path folder = MakeTempFolder();
  std::vector<fs::path> files(PhtFiles().begin(), PhtFiles().begin() + count);
  MorvaneFolders folders{folder / "DBEs", folder / "VARIABLES"};
  QuietSink sink;
  double cpu = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(folders.dbeFolder);
    CreateFolders(folders);
    state.ResumeTiming();
    // Measured after ResumeTiming, so clearing the folder is not in the CPU figure.
    const double before = ProcessCpuSeconds();
    FieldRegistry registry = RefreshRegistry(folders.dbeFolder);
    DatabaseSettings settings;
    AddObservations(files, folders, registry, settings, sink);
    cpu += ProcessCpuSeconds() - before;
  }
  cpu /= static_cast<double>(state.iterations());
  cpuByCount[state.range(0)] = cpu;
  state.counters["cpu-s"] = cpu;
  const auto half = cpuByCount.find(state.range(0) / 2);
  if (half != cpuByCount.end() && half->second > 0.0) state.counters["x-per-doubling"] = cpu / half->second;
  fs::remove_all(folder);
}

BENCHMARK(BM_AddObservationsScaling)
    ->Arg(125)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
// 300 files in one call, then 40 files with one call each, compared with 40 files in one call.
BENCHMARK(BM_AddObservations)
    ->Args({300, 0})
    ->Args({40, 1})
    ->Args({40, 0})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_AovSearch)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
// Star 0 carries a 0.2-mag signal, star 1 is noise.
BENCHMARK(BM_AovPeriodogramPerStar)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->MinTime(2.0);
BENCHMARK(BM_AovSearchSeriesPerStar)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->MinTime(2.0);
BENCHMARK(BM_AovStraightforwardPerStar)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_AovNumpyReferencePerStar)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
