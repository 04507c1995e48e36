// Import of the whole Tycho-2 main catalogue: 2.5 million synthetic records
// in the published layout, plain and gzip-compressed. Reports the wall time
// and the process's peak resident memory (which holds the sorted records
// and the buffers; the generator streams and stays small).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "reducer/catalogs/catalogue_import.h"
#include "bench/catalogs/synthetic_tycho2.h"

namespace {

constexpr long kRecords = 2'500'000;

double PeakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

// The scratch folder, made at start and removed at exit.
const std::string kScratch = [] {
  const auto path = std::filesystem::temp_directory_path() / ("bench_catalogs_" + std::to_string(::getpid()));
  std::filesystem::create_directories(path);
  return path.string();
}();

const std::string& Scratch() { return kScratch; }

void ImportTycho2(benchmark::State& state) {
  const bool compressed = state.range(0) != 0;
  const std::string input = Scratch() + (compressed ? "/catalog.dat.gz" : "/catalog.dat");
  if (!bench::WriteSyntheticTycho2(input, kRecords, compressed)) {
    state.SkipWithError("cannot write the synthetic catalogue");
    return;
  }
  kestrune::CatalogueImportRequest request;
  request.tychoFiles = {input};
  request.outFolder = Scratch() + "/CATALOGS";
  const double before = PeakResidentMegabytes();
  long written = 0;
  for (auto _ : state) {
    const kestrune::CatalogueImportReport report = kestrune::ImportCatalogues(request, {});
    if (report.status != kestrune::CatalogueImportStatus::Ok) {
      state.SkipWithError("import failed");
      break;
    }
    written = report.tychoWritten;
  }
  state.counters["records"] = static_cast<double>(written);
  state.counters["input_MB"] = std::filesystem::file_size(input) / 1048576.0;
  state.counters["peak_RSS_MB"] = PeakResidentMegabytes();
  state.counters["RSS_before_MB"] = before;
  std::filesystem::remove(input);
}

BENCHMARK(ImportTycho2)->Arg(0)->Arg(1)->ArgName("gzip")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

struct RemoveScratch {
  ~RemoveScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(kScratch, ignored);
  }
} removeScratch;

}  // namespace

BENCHMARK_MAIN();
