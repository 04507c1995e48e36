// The reducer against Source Extractor (default configuration plus aperture
// photometry), the tool a user would otherwise pick:
//  - ReduceFrame on rendered frames of 2048 x 2048 pixels with about 1500
//    stars and 4096 x 4096 pixels with about 6000 stars, and Source
//    Extractor on the same FITS files (goal: at most 0.6 and 0.5 of its
//    time);
//  - the 60 frames of the demo (1024 x 1024, RT And field) through
//    `kestrune reduce --jobs 1` and `--jobs 2` (the whole pipeline, PHT files
//    included; goal: two jobs at most 0.6 of the wall time of one) and
//    through Source Extractor, one process per frame (goal: our pipeline
//    faster than its detection and photometry alone).
// The machine is shared, so besides the wall-clock times every benchmark
// reports CPU seconds: the counter cpu_ms (this process and its children).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "reducer/reduction/reduce_frame.h"
#include "reducer/reduction/star_list_file.h"
#include "tools/synthframe/synth_frame.h"

namespace {

namespace fs = std::filesystem;

// CPU seconds of this process and of its finished children.
double CpuSeconds() {
  double total = 0.0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    getrusage(who, &usage);
    total += usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
             (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  }
  return total;
}

fs::path BenchFolder() {
  static const fs::path folder = [] {
    fs::path f = fs::temp_directory_path() / ("bench_reduction_" + std::to_string(::getpid()));
    fs::create_directories(f);
    return f;
  }();
  return folder;
}

struct FolderRemover {
  ~FolderRemover() {
    std::error_code ec;
    fs::remove_all(BenchFolder(), ec);
  }
} folderRemover;

// A rendered frame: size x size pixels, `stars` random stars.
const std::string& Frame(int size) {
  static std::map<int, std::string> frames;
  auto it = frames.find(size);
  if (it != frames.end()) return it->second;
  const int stars = size == 2048 ? 1500 : 6000;
  synth::SynthFrameOptions options;
  options.width = options.height = size;
  options.sky = 800.0;
  options.readNoise = 8.0;
  options.seed = size == 2048 ? 42 : 44;
  const auto field =
      synth::RandomStarField(stars, size, size, 8.0, 1500.0, 350000.0, 2.7, size == 2048 ? 43 : 45);
  synth::FrameHeader header;
  header.dateObs = "2004-05-12";
  header.timeObs = "21:03:15";
  header.exposure = 60.0;
  header.filter = "V";
  header.object = "BENCH";
  const std::string path = (BenchFolder() / ("frame" + std::to_string(size) + ".fits")).string();
  synth::WriteFits16(path, synth::RenderFrame(field, options), size, size, header);
  return frames[size] = path;
}

void BM_ReduceFrame(benchmark::State& state) {
  const std::string& frame = Frame(static_cast<int>(state.range(0)));
  kestrune::FrameJob job;
  job.framePath = frame;
  job.registry = {{"BENCH", "bench.apc", 0.0, 0.0}};
  int stars = 0;
  const double cpuBefore = CpuSeconds();
  for (auto _ : state) {
    const kestrune::FrameReduction reduction = kestrune::ReduceFrame(job, [](const std::string&) {});
    stars = reduction.status == kestrune::FrameStatus::Reduced ? static_cast<int>(reduction.stars.size()) : -1;
    benchmark::DoNotOptimize(stars);
  }
  state.counters["cpu_ms"] = 1000.0 * (CpuSeconds() - cpuBefore) / static_cast<double>(state.iterations());
  state.counters["stars"] = stars;
}
BENCHMARK(BM_ReduceFrame)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The Source Extractor command for one frame, its catalogue in `catalogue`.
std::string SourceExtractorCommand(const std::string& frame, const fs::path& catalogue) {
  const std::string program = SOURCE_EXTRACTOR_PROGRAM;
  const fs::path share = "/usr/share/source-extractor";
  const fs::path params = BenchFolder() / "bench.param";
  if (!fs::exists(params)) {
    std::ofstream out(params);
    out << "NUMBER\nX_IMAGE\nY_IMAGE\nFLUX_APER\nMAG_APER\nMAGERR_APER\nFWHM_IMAGE\n";
  }
  std::string command = program + " '" + frame + "'";
  if (fs::exists(share / "default.sex")) command += " -c " + (share / "default.sex").string();
  if (fs::exists(share / "default.conv")) command += " -FILTER_NAME " + (share / "default.conv").string();
  if (fs::exists(share / "default.nnw")) command += " -STARNNW_NAME " + (share / "default.nnw").string();
  command += " -PARAMETERS_NAME '" + params.string() + "' -CATALOG_NAME '" + catalogue.string() +
             "' -CATALOG_TYPE ASCII_HEAD -PHOT_APERTURES 10 -CHECKIMAGE_TYPE NONE -VERBOSE_TYPE QUIET"
             " > /dev/null 2>&1";
  return command;
}

int CatalogueRows(const fs::path& catalogue) {
  std::ifstream in(catalogue);
  std::string line;
  int rows = 0;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') ++rows;
  return rows;
}

void BM_SourceExtractor(benchmark::State& state) {
  if (std::string(SOURCE_EXTRACTOR_PROGRAM).empty()) {
    state.SkipWithError("source-extractor is not installed");
    return;
  }
  const std::string& frame = Frame(static_cast<int>(state.range(0)));
  const fs::path catalogue = BenchFolder() / "sextractor.cat";
  const std::string command = SourceExtractorCommand(frame, catalogue);
  const double cpuBefore = CpuSeconds();
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("source-extractor failed");
      return;
    }
  }
  state.counters["cpu_ms"] = 1000.0 * (CpuSeconds() - cpuBefore) / static_cast<double>(state.iterations());
  state.counters["stars"] = CatalogueRows(catalogue);
}
BENCHMARK(BM_SourceExtractor)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The demo's base folder (APC with comparison stars) and its 60 frames, made
// by the demo's own programs.
struct DemoNight {
  fs::path base;
  std::vector<std::string> frames;
  bool ok = false;
};

const DemoNight& Demo() {
  static DemoNight night = [] {
    DemoNight n;
    const fs::path work = BenchFolder() / "demo";
    n.base = work / "kestrune";
    const fs::path frames = work / "frames";
    fs::create_directories(n.base / "CATALOGS");
    fs::create_directories(frames);
    for (const char* name : {"tycho2.cat", "gcvs.cat"})
      fs::copy_file(fs::path(DEMO_CATALOGS) / name, n.base / "CATALOGS" / name);
    const std::string quiet = " > /dev/null 2>&1";
    const std::string apc = (n.base / "APCs" / "rtand.apc").string();
    const std::string steps[] = {
        std::string(KESTRUNE_PROGRAM) + " create-apc --base '" + n.base.string() +
            "' --name RTAND --ra 23:11.2 --dec 53:02 --box 4x4 --mag-limit 10.5" + quiet,
        std::string(DEMO_FRAMES_PROGRAM) + " render --catalogs '" + (n.base / "CATALOGS").string() +
            "' --out '" + frames.string() + "' --frames 60 --nights 30 --size 1024 --seed 1 --jobs 2" + quiet,
        std::string(DEMO_FRAMES_PROGRAM) + " mark-comparisons --apc '" + apc + "' --catalogs '" +
            (n.base / "CATALOGS").string() + "' --size 1024 --seed 1" + quiet,
    };
    for (const std::string& step : steps)
      if (std::system(step.c_str()) != 0) return n;
    for (const auto& entry : fs::directory_iterator(frames))
      if (entry.path().extension() == ".fits") n.frames.push_back(entry.path().string());
    std::sort(n.frames.begin(), n.frames.end());
    n.ok = n.frames.size() == 60;
    return n;
  }();
  return night;
}

// `kestrune reduce --jobs N` over the 60 demo frames: the whole pipeline.
void BM_DemoReduce(benchmark::State& state) {
  const DemoNight& demo = Demo();
  if (!demo.ok) {
    state.SkipWithError("the demo frames could not be made");
    return;
  }
  std::string command = std::string(KESTRUNE_PROGRAM) + " reduce --jobs " + std::to_string(state.range(0)) +
                        " --base '" + demo.base.string() + "'";
  for (const std::string& frame : demo.frames) command += " '" + frame + "'";
  command += " > '" + (BenchFolder() / "reduce.log").string() + "' 2>&1";
  const double cpuBefore = CpuSeconds();
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("kestrune reduce did not write every PHT file");
      return;
    }
  }
  state.counters["cpu_ms"] = 1000.0 * (CpuSeconds() - cpuBefore) / static_cast<double>(state.iterations());
  state.counters["frames"] = static_cast<double>(demo.frames.size());
}
BENCHMARK(BM_DemoReduce)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Source Extractor over the same 60 frames, one process per frame.
void BM_DemoSourceExtractor(benchmark::State& state) {
  if (std::string(SOURCE_EXTRACTOR_PROGRAM).empty()) {
    state.SkipWithError("source-extractor is not installed");
    return;
  }
  const DemoNight& demo = Demo();
  if (!demo.ok) {
    state.SkipWithError("the demo frames could not be made");
    return;
  }
  const fs::path catalogue = BenchFolder() / "demo.cat";
  std::vector<std::string> commands;
  for (const std::string& frame : demo.frames) commands.push_back(SourceExtractorCommand(frame, catalogue));
  const double cpuBefore = CpuSeconds();
  for (auto _ : state) {
    for (const std::string& command : commands) {
      if (std::system(command.c_str()) != 0) {
        state.SkipWithError("source-extractor failed");
        return;
      }
    }
  }
  state.counters["cpu_ms"] = 1000.0 * (CpuSeconds() - cpuBefore) / static_cast<double>(state.iterations());
  state.counters["frames"] = static_cast<double>(demo.frames.size());
}
BENCHMARK(BM_DemoSourceExtractor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
