// ReduceFrame on a rendered 2048 x 2048 frame with about 1500 stars, and, on
// the same FITS file, Source Extractor (default configuration plus aperture
// photometry), the tool a user would otherwise pick. Both are timed in wall
// clock time; Source Extractor's time includes its process start, and its
// own CPU time is reported in the counter child_cpu_ms.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "reduce_frame.h"
#include "star_list_file.h"
#include "synth_frame.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSize = 2048;
constexpr int kStars = 1500;

struct BenchFrame {
  fs::path folder;
  std::string frame;

  BenchFrame() {
    folder = fs::temp_directory_path() / ("bench_reduction_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    synth::SynthFrameOptions options;
    options.width = options.height = kSize;
    options.sky = 800.0;
    options.readNoise = 8.0;
    options.seed = 42;
    const auto stars = synth::RandomStarField(kStars, kSize, kSize, 8.0, 1500.0, 350000.0, 2.7, 43);
    synth::FrameHeader header;
    header.dateObs = "2004-05-12";
    header.timeObs = "21:03:15";
    header.exposure = 60.0;
    header.filter = "V";
    header.object = "BENCH";
    frame = (folder / "frame.fits").string();
    synth::WriteFits16(frame, synth::RenderFrame(stars, options), kSize, kSize, header);
  }
  ~BenchFrame() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

BenchFrame& Frame() {
  static BenchFrame frame;
  return frame;
}

void BM_ReduceFrame(benchmark::State& state) {
  BenchFrame& bench = Frame();
  const std::vector<kestrune::ApcRegistryEntry> registry = {{"BENCH", "bench.apc", 0.0, 0.0}};
  kestrune::PhotometrySettings settings;
  kestrune::RunOptions options;
  kestrune::FrameInfo info;
  int stars = 0;
  std::vector<kestrune::StarListRecord> list;
  for (auto _ : state) {
    stars = kestrune::ReduceFrame(list, registry, bench.frame, settings, options, {}, {}, info,
                                  [](const std::string&) {});
    benchmark::DoNotOptimize(stars);
  }
  state.counters["stars"] = stars;
}
BENCHMARK(BM_ReduceFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_SourceExtractor(benchmark::State& state) {
  const std::string program = SOURCE_EXTRACTOR_PROGRAM;
  if (program.empty()) {
    state.SkipWithError("source-extractor is not installed");
    return;
  }
  BenchFrame& bench = Frame();
  const fs::path share = "/usr/share/source-extractor";
  const fs::path params = bench.folder / "bench.param";
  {
    std::ofstream out(params);
    out << "NUMBER\nX_IMAGE\nY_IMAGE\nFLUX_APER\nMAG_APER\nMAGERR_APER\nFWHM_IMAGE\n";
  }
  const fs::path catalogue = bench.folder / "sextractor.cat";
  std::string command = program + " '" + bench.frame + "'";
  if (fs::exists(share / "default.sex")) command += " -c " + (share / "default.sex").string();
  if (fs::exists(share / "default.conv")) command += " -FILTER_NAME " + (share / "default.conv").string();
  if (fs::exists(share / "default.nnw")) command += " -STARNNW_NAME " + (share / "default.nnw").string();
  command += " -PARAMETERS_NAME '" + params.string() + "' -CATALOG_NAME '" + catalogue.string() +
             "' -CATALOG_TYPE ASCII_HEAD -PHOT_APERTURES 10 -CHECKIMAGE_TYPE NONE -VERBOSE_TYPE QUIET"
             " > /dev/null 2>&1";
  int stars = 0;
  auto childCpuSeconds = [] {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  };
  const double cpuBefore = childCpuSeconds();
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("source-extractor failed");
      return;
    }
  }
  // The process's own CPU time, comparable with BM_ReduceFrame's CPU column.
  state.counters["child_cpu_ms"] =
      1000.0 * (childCpuSeconds() - cpuBefore) / static_cast<double>(state.iterations());
  std::ifstream in(catalogue);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') ++stars;
  state.counters["stars"] = stars;
}
BENCHMARK(BM_SourceExtractor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
