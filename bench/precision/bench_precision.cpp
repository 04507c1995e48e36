// Photometric precision against the physical limit. On one synthetic field
// of PrecisionField::kFrames frames (the project's renderer: photon, sky and
// read noise, dark and flat applied) the scatter of isolated constant stars
// of the brightest two magnitudes, differential against four comparison
// stars, is compared with their CCD-equation limit, for
//   - the reducer's default aperture (peak pixel, per-star whole radius),
//   - its exact aperture mode (exactAperture=1),
//   - Source Extractor's best fixed aperture on the same calibrated frames.
// Counters: ratio (mean over the stars of scatter / limit), scatter_mmag and
// limit_mmag (quadratic means), stars; bright_faint_half_ratio for the
// fainter half of those stars, faint_ratio for the fainter half of all the
// isolated stars. BM_PrecisionTimeRatio times the two modes in alternation
// (CPU time of reducing all frames). BM_PhotometryStep* time the photometry
// step alone on one frame. BM_ExactApertureFactor scans the radius factor of
// the exact mode (the choice of kExactApertureFwhmFactor).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reducer/reduction/aperture_flux.h"
#include "reducer/reduction/exact_photometry.h"
#include "reducer/reduction/frame_image.h"
#include "bench/precision/precision_field.h"
#include "reducer/reduction/reduce_frame.h"
#include "reducer/reduction/star_detection.h"
#include "reducer/reduction/star_list_file.h"

namespace {

using precision::Measurement;
using precision::PrecisionField;

PrecisionField& Field() {
  static PrecisionField field;
  return field;
}

using FrameSettings = std::vector<kestrune::PhotometrySettings>;

// Reduces every frame with dark and flat; one settings record per frame.
std::vector<std::vector<Measurement>> ReduceAll(const FrameSettings& settings,
                                                const kestrune::RunOptions& options) {
  PrecisionField& field = Field();
  const std::vector<kestrune::ApcRegistryEntry> registry = {{"PRECISION", "precision.apc", 0.0, 0.0}};
  kestrune::FrameJob job;
  job.registry = registry;
  job.options = options;
  job.darkFrame = {field.darkPath(), 1};
  job.flatField = {field.flatPath(), 1};
  std::vector<std::vector<Measurement>> measured;
  for (size_t f = 0; f < field.frames().size(); ++f) {
    job.framePath = field.frames()[f].raw;
    job.settings = settings[f];
    const kestrune::FrameReduction reduction = kestrune::ReduceFrame(job, [](const std::string&) {});
    measured.push_back(precision::FromStarList(reduction.stars));
  }
  return measured;
}

FrameSettings SameForAll(const kestrune::PhotometrySettings& settings) {
  return FrameSettings(Field().frames().size(), settings);
}

void Report(benchmark::State& state, const std::vector<std::vector<Measurement>>& measured) {
  const PrecisionField& field = Field();
  const precision::Scatter bright = field.Evaluate(measured, field.brightTargets());
  const precision::Scatter faint = field.Evaluate(measured, field.faintTargets());
  state.counters["ratio"] = bright.meanRatio;
  state.counters["scatter_mmag"] = 1000.0 * bright.rmsScatter;
  state.counters["limit_mmag"] = 1000.0 * bright.rmsLimit;
  state.counters["stars"] = bright.stars;
  state.counters["faint_ratio"] = faint.meanRatio;
  state.counters["bright_faint_half_ratio"] = field.Evaluate(measured, field.brightFaintHalf()).meanRatio;
}

void ReduceMode(benchmark::State& state, const kestrune::RunOptions& options) {
  kestrune::PhotometrySettings settings;
  settings.gain = 1.0f;
  settings.readNoise = static_cast<float>(PrecisionField::kReadNoise);
  const FrameSettings perFrame = SameForAll(settings);
  std::vector<std::vector<Measurement>> measured;
  for (auto _ : state) measured = ReduceAll(perFrame, options);
  Report(state, measured);
}

void BM_PrecisionDefaultMode(benchmark::State& state) { ReduceMode(state, kestrune::RunOptions{}); }
BENCHMARK(BM_PrecisionDefaultMode)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PrecisionExactMode(benchmark::State& state) {
  kestrune::RunOptions options;
  options.exactAperture = 1;
  ReduceMode(state, options);
}
BENCHMARK(BM_PrecisionExactMode)->Unit(benchmark::kMillisecond)->Iterations(1);

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// The two modes' reduction times of all frames, taken in alternation so that
// the load of the machine's other users falls on both alike: cpu_ratio is
// the exact mode's CPU time over the default mode's, summed over the rounds.
void BM_PrecisionTimeRatio(benchmark::State& state) {
  kestrune::PhotometrySettings settings;
  settings.readNoise = static_cast<float>(PrecisionField::kReadNoise);
  const FrameSettings perFrame = SameForAll(settings);
  kestrune::RunOptions exact;
  exact.exactAperture = 1;
  double defaultCpu = 0.0, exactCpu = 0.0;
  for (auto _ : state) {
    double start = ThreadCpuSeconds();
    benchmark::DoNotOptimize(ReduceAll(perFrame, kestrune::RunOptions{}));
    defaultCpu += ThreadCpuSeconds() - start;
    start = ThreadCpuSeconds();
    benchmark::DoNotOptimize(ReduceAll(perFrame, exact));
    exactCpu += ThreadCpuSeconds() - start;
  }
  const double frames = static_cast<double>(state.iterations() * Field().frames().size());
  state.counters["default_cpu_ms_per_frame"] = 1000.0 * defaultCpu / frames;
  state.counters["exact_cpu_ms_per_frame"] = 1000.0 * exactCpu / frames;
  state.counters["cpu_ratio"] = exactCpu / defaultCpu;
}
BENCHMARK(BM_PrecisionTimeRatio)->Unit(benchmark::kMillisecond)->Iterations(6);

// The photometry step alone on one calibrated frame (its accepted
// candidates found once beforehand): what the exact mode adds to a frame's
// reduction, less disturbed by the machine's load than the whole runs.
struct StepFrame {
  std::vector<float> image;
  std::vector<kestrune::StarCandidate> accepted;
  StepFrame() {
    PrecisionField& field = Field();
    kestrune::FloatImage frame, dark, flat;
    kestrune::ReadFloatImage(field.frames()[0].raw, frame);
    kestrune::ReadFloatImage(field.darkPath(), dark);
    kestrune::ReadFloatImage(field.flatPath(), flat);
    image = frame.pixels;
    kestrune::SubtractDark(image.data(), dark.pixels.data(), image.size());
    kestrune::DivideByFlat(image.data(), flat.pixels.data(), image.size());
    const kestrune::PhotometrySettings settings;
    std::vector<float> filtered(image.size());
    kestrune::FilterImage(image.data(), PrecisionField::kSize, PrecisionField::kSize, filtered.data());
    kestrune::NoiseLevel noise;
    kestrune::MeasureNoiseLevel(filtered.data(), filtered.size(), noise);
    kestrune::ScanCandidates(
        image.data(), filtered.data(), PrecisionField::kSize, PrecisionField::kSize, settings, noise,
        [&](const kestrune::StarCandidate& c) {
          if (settings.minFwhm < c.meanFwhm && c.meanFwhm < settings.maxFwhm) accepted.push_back(c);
        },
        nullptr);
  }
};

StepFrame& Step() {
  static StepFrame step;
  return step;
}

void BM_PhotometryStepDefault(benchmark::State& state) {
  StepFrame& step = Step();
  const kestrune::PhotometrySettings settings;
  const kestrune::RunOptions options;
  for (auto _ : state) {
    float sum = 0.0f;
    for (const auto& c : step.accepted) {
      const float flux = kestrune::ApertureFlux(step.image.data(), PrecisionField::kSize, PrecisionField::kSize,
                                                c.sky, c.column, c.row,
                                                kestrune::ApertureRadius(settings, options, c.meanFwhm));
      if (flux > 0.0f) sum += -2.5f * std::log10(flux) + 1.0857362f / std::sqrt(flux);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["stars"] = static_cast<double>(step.accepted.size());
}
BENCHMARK(BM_PhotometryStepDefault)->Unit(benchmark::kMicrosecond);

void BM_PhotometryStepExact(benchmark::State& state) {
  StepFrame& step = Step();
  kestrune::PhotometrySettings settings;
  settings.readNoise = static_cast<float>(PrecisionField::kReadNoise);
  kestrune::RunOptions options;
  options.exactAperture = 1;
  for (auto _ : state) {
    auto records = kestrune::MeasureExactApertures(step.image.data(), PrecisionField::kSize, PrecisionField::kSize,
                                                   step.accepted, settings, options);
    benchmark::DoNotOptimize(records);
  }
  state.counters["stars"] = static_cast<double>(step.accepted.size());
}
BENCHMARK(BM_PhotometryStepExact)->Unit(benchmark::kMicrosecond);

// Source Extractor on the calibrated frames, default configuration with
// several fixed apertures; the best one (smallest ratio) is reported.
constexpr double kDiameters[] = {3, 4, 5, 6, 7, 8, 10};
constexpr int kApertures = sizeof kDiameters / sizeof kDiameters[0];

void BM_PrecisionSourceExtractor(benchmark::State& state) {
  const std::string program = SOURCE_EXTRACTOR_PROGRAM;
  if (program.empty()) {
    state.SkipWithError("source-extractor is not installed");
    return;
  }
  PrecisionField& field = Field();
  const std::string share = "/usr/share/source-extractor";
  const std::string params = field.folder() + "/precision.param";
  {
    std::ofstream out(params);
    out << "X_IMAGE\nY_IMAGE\nMAG_APER(" << kApertures << ")\n";
  }
  std::string apertures;
  for (double d : kDiameters) apertures += (apertures.empty() ? "" : ",") + std::to_string(static_cast<int>(d));
  const std::string catalogue = field.folder() + "/sextractor.cat";
  auto childCpuSeconds = [] {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  };
  std::vector<std::vector<std::vector<Measurement>>> byAperture(kApertures);
  const double cpuBefore = childCpuSeconds();
  for (auto _ : state) {
    for (auto& list : byAperture) list.assign(field.frames().size(), {});
    for (size_t f = 0; f < field.frames().size(); ++f) {
      std::string command = program + " '" + field.frames()[f].calibrated + "'";
      command += " -c " + share + "/default.sex -FILTER_NAME " + share + "/default.conv";
      command += " -PARAMETERS_NAME '" + params + "' -CATALOG_NAME '" + catalogue +
                 "' -CATALOG_TYPE ASCII_HEAD -PHOT_APERTURES " + apertures +
                 " -SATUR_LEVEL 1e9 -CHECKIMAGE_TYPE NONE -VERBOSE_TYPE QUIET > /dev/null 2>&1";
      if (std::system(command.c_str()) != 0) {
        state.SkipWithError("source-extractor failed");
        return;
      }
      std::ifstream in(catalogue);
      std::string line;
      while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        double x = 0, y = 0;
        fields >> x >> y;
        for (int a = 0; a < kApertures; ++a) {
          double mag = 0;
          fields >> mag;
          // FITS pixel centres are whole numbers from 1.
          if (mag < 90.0) byAperture[a][f].push_back({x - 1.0, y - 1.0, mag});
        }
      }
    }
  }
  state.counters["child_cpu_ms"] =
      1000.0 * (childCpuSeconds() - cpuBefore) / static_cast<double>(state.iterations());
  int best = 0;
  double bestRatio = 1e30;
  for (int a = 0; a < kApertures; ++a) {
    const double ratio = field.Evaluate(byAperture[a], field.brightTargets()).meanRatio;
    state.counters["ratio_d" + std::to_string(static_cast<int>(kDiameters[a]))] = ratio;
    if (ratio > 0.0 && ratio < bestRatio) {
      bestRatio = ratio;
      best = a;
    }
  }
  state.counters["best_diameter_px"] = kDiameters[best];
  Report(state, byAperture[best]);
}
BENCHMARK(BM_PrecisionSourceExtractor)->Unit(benchmark::kMillisecond)->Iterations(1);

// The exact mode with radius = factor x the frame's median FWHM, for factors
// around the chosen one; faint_ratio is what the choice minimises.
void BM_ExactApertureFactor(benchmark::State& state) {
  const double factor = state.range(0) / 100.0;
  kestrune::RunOptions options;
  options.exactAperture = 1;
  kestrune::PhotometrySettings settings;
  settings.readNoise = static_cast<float>(PrecisionField::kReadNoise);
  // Each frame's median FWHM as the mode measures it.
  static std::vector<float> medianFwhm;
  if (medianFwhm.empty()) {
    PrecisionField& field = Field();
    kestrune::FrameJob job;
    job.registry = {{"PRECISION", "precision.apc", 0.0, 0.0}};
    job.settings = settings;
    job.options = options;
    job.darkFrame = {field.darkPath(), 1};
    job.flatField = {field.flatPath(), 1};
    for (const auto& frame : field.frames()) {
      job.framePath = frame.raw;
      const std::vector<kestrune::StarListRecord> starList =
          kestrune::ReduceFrame(job, [](const std::string&) {}).stars;
      std::vector<kestrune::StarCandidate> widths;
      for (const auto& r : starList) {
        widths.emplace_back();
        widths.back().meanFwhm = r.fwhm;
      }
      medianFwhm.push_back(kestrune::MedianFwhm(widths));
    }
  }
  FrameSettings perFrame = SameForAll(settings);
  for (size_t f = 0; f < perFrame.size(); ++f) perFrame[f].fixedAperture = static_cast<float>(factor * medianFwhm[f]);
  options.autoAperture = 0;
  std::vector<std::vector<Measurement>> measured;
  for (auto _ : state) measured = ReduceAll(perFrame, options);
  Report(state, measured);
}
BENCHMARK(BM_ExactApertureFactor)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Arg(60)->Arg(65)->Arg(70)->Arg(75)->Arg(80)->Arg(90)->Arg(100)->Arg(120);

}  // namespace

BENCHMARK_MAIN();
