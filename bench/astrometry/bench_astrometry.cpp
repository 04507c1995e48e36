// SolveAstrometry on a 2048 x 2048 frame of 1500 stars against an APC box of
// about 2000 stars: when the first rotation trial is accepted, and when the
// search runs through all 199 trials.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <utility>
#include <random>

#include "reducer/astrometry/solve_astrometry.h"
#include "reducer/astrometry/tests/synthetic_field.h"

namespace {

using kestrune::testing::MakeSyntheticField;
using kestrune::testing::SyntheticField;
using kestrune::testing::SyntheticFieldOptions;

struct BenchField {
  SyntheticFieldOptions options;
  SyntheticField field;
  kestrune::ApcRegistryEntry entry;

  BenchField() {
    options.width = 2048;
    options.height = 2048;
    options.scale = 13.8;
    options.rotation = 0.0;
    options.centreRa = 5.5;
    options.centreDec = 30.0;
    options.halfWidth = 6.2;
    options.halfHeight = 6.2;
    options.catalogueStars = 2200;
    options.epoch = 2024.5;
    field = MakeSyntheticField(options);
    // Faint stars without catalogue partners make up 1500 frame stars.
    options.extraFrameStars = 1500 - static_cast<int>(field.frame.size());
    field = MakeSyntheticField(options);
    const std::string path =
        (std::filesystem::temp_directory_path() / "kestrune_bench_astrometry.apc").string();
    kestrune::testing::WriteApcFile(path, "BENCH", options.centreRa, options.centreDec, field.rows);
    entry = {"BENCH", path, options.centreRa, options.centreDec};
  }
  ~BenchField() { std::filesystem::remove(entry.path); }
};

const BenchField& Field() {
  static const BenchField field;
  return field;
}

void Run(benchmark::State& state, const kestrune::IdentificationSettings& settings,
         const std::vector<kestrune::StarEntry>& frame, int expectedTrials) {
  const BenchField& f = Field();
  kestrune::AstrometricSolution last;
  for (auto _ : state) {
    last = kestrune::SolveAstrometry(frame, f.entry, f.options.epoch, f.options.width,
                                     f.options.height, settings, kestrune::LogSink());
    benchmark::DoNotOptimize(last.rms);
  }
  if (last.trials != expectedTrials) state.SkipWithError("unexpected number of trials");
  state.counters["frameStars"] = static_cast<double>(frame.size());
  state.counters["catalogueStars"] = last.catalogueCount;
  state.counters["trials"] = last.trials;
  state.counters["status"] = kestrune::AstrometryStatusCode(last.status);
}

void BM_SolveFirstTrialAccepted(benchmark::State& state) {
  Run(state, kestrune::IdentificationSettings(), Field().field.frame, 1);
}

// maxError 0: no trial is ever accepted; every one of the 199 reads its two
// boxes and refines as far as its pairs allow.
void BM_SolveNoTrialAccepted(benchmark::State& state) {
  kestrune::IdentificationSettings settings;
  settings.maxError = 0.0f;
  Run(state, settings, Field().field.frame, 199);
}

// A frame that belongs to another field: every trial ends without enough
// common stars.
void BM_SolveUnrelatedFrame(benchmark::State& state) {
  std::vector<kestrune::StarEntry> frame = Field().field.frame;
  std::mt19937 random(3);
  std::uniform_real_distribution<double> pos(0.0, 2048.0);
  for (kestrune::StarEntry& s : frame) {
    s.x = pos(random);
    s.y = pos(random);
  }
  kestrune::IdentificationSettings settings;
  Run(state, settings, frame, 199);
}

// Frames rotated by 0 and 8 degrees against the same catalogue: the search
// goes through the trial rotations until one is accepted (trial 1 at 0
// degrees, about 80 trials at 8). Reported per solution and per trial.
void BM_SolveRotated(benchmark::State& state) {
  struct Rotated {
    SyntheticFieldOptions options;
    SyntheticField field;
    kestrune::ApcRegistryEntry entry;
  };
  static std::map<int64_t, Rotated> fields;
  auto it = fields.find(state.range(0));
  if (it == fields.end()) {
    Rotated r;
    r.options = Field().options;
    r.options.rotation = static_cast<double>(state.range(0));
    r.options.extraFrameStars = 0;
    r.field = MakeSyntheticField(r.options);
    r.options.extraFrameStars = 1500 - static_cast<int>(r.field.frame.size());
    r.field = MakeSyntheticField(r.options);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("kestrune_bench_rotated_" + std::to_string(state.range(0)) + ".apc"))
                                 .string();
    kestrune::testing::WriteApcFile(path, "BENCH", r.options.centreRa, r.options.centreDec, r.field.rows);
    r.entry = {"BENCH", path, r.options.centreRa, r.options.centreDec};
    it = fields.emplace(state.range(0), r).first;
  }
  const Rotated& r = it->second;
  kestrune::AstrometricSolution last;
  for (auto _ : state) {
    last = kestrune::SolveAstrometry(r.field.frame, r.entry, r.options.epoch, r.options.width, r.options.height,
                                     kestrune::IdentificationSettings(), kestrune::LogSink());
    benchmark::DoNotOptimize(last.rms);
  }
  std::filesystem::remove(r.entry.path);
  fields.erase(it);
  if (last.status != kestrune::AstrometryStatus::Ok) state.SkipWithError("the rotated frame was not solved");
  state.counters["trials"] = last.trials;
  state.counters["s/trial"] = benchmark::Counter(static_cast<double>(state.iterations()) * last.trials,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["rotation"] = last.transform.phi;
}

BENCHMARK(BM_SolveRotated)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveFirstTrialAccepted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveNoTrialAccepted)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SolveUnrelatedFrame)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
