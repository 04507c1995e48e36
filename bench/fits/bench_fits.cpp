// Reads and converts a 4096 x 4096 BITPIX 16 frame with BZERO 32768 (the
// usual camera output) from the page cache: the shared reader against
// cfitsio, the library a user would otherwise call.
#include <benchmark/benchmark.h>
#include <fitsio.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/fits_reader.h"

namespace {

constexpr int kSide = 4096;

std::string Card(const std::string& text) {
  std::string card = text.substr(0, 80);
  card.resize(80, ' ');
  return card;
}

// Writes the test frame once per process and returns its path.
const std::string& FramePath() {
  static const std::string path = [] {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("bench_fits_" + std::to_string(getpid()) + ".fits");
    std::string bytes;
    for (const char* text : {"SIMPLE  =                    T", "BITPIX  =                   16",
                             "NAXIS   =                    2", "NAXIS1  =                 4096",
                             "NAXIS2  =                 4096", "BSCALE  =                  1.0",
                             "BZERO   =              32768.0", "END"}) {
      bytes += Card(text);
    }
    bytes.resize(2880, ' ');
    std::vector<char> pixels(static_cast<std::size_t>(kSide) * kSide * 2);
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < pixels.size(); i += 2) {
      seed = seed * 1664525u + 1013904223u;
      pixels[i] = static_cast<char>(seed >> 24);
      pixels[i + 1] = static_cast<char>(seed >> 16);
    }
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    const std::size_t pad = (2880 - pixels.size() % 2880) % 2880;
    out.write(std::string(pad, '\0').data(), static_cast<std::streamsize>(pad));
    return file.string();
  }();
  return path;
}

void RemoveFrame() { std::filesystem::remove(FramePath()); }

void BM_ReadFrameSharedReader(benchmark::State& state) {
  const std::string& path = FramePath();
  for (auto _ : state) {
    std::ifstream stream(path, std::ios::binary);
    fits::FitsHeader header;
    if (fits::ReadFitsHeader(stream, fits::FitsReadMode::ReducerMode, header) != fits::FitsStatus::Ok) {
      state.SkipWithError("header not read");
      break;
    }
    std::vector<unsigned char> raw;
    const long long got =
        fits::ReadFitsPixels(stream, header.naxis1, header.naxis2, header.bitpix, raw, true, true).elements;
    std::vector<float> image = fits::ConvertFitsPixels(raw.data(), static_cast<std::size_t>(got),
                                                       header.bitpix, header.bscale, header.bzero);
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kSide) * kSide * 2);
}

// The viewer's way: the raw buffer of the previous image of the same size is
// reused (allocate = false), only the float image is new.
void BM_ReadFrameSharedReaderReusedBuffer(benchmark::State& state) {
  const std::string& path = FramePath();
  std::vector<unsigned char> raw;
  for (auto _ : state) {
    std::ifstream stream(path, std::ios::binary);
    fits::FitsHeader header;
    if (fits::ReadFitsHeader(stream, fits::FitsReadMode::ViewerMode, header) != fits::FitsStatus::Ok ||
        header.primaryBlocks != 1) {
      state.SkipWithError("header not read");
      break;
    }
    const long long got =
        fits::ReadFitsPixels(stream, header.naxis1, header.naxis2, header.bitpix, raw, false, true).elements;
    std::vector<float> image = fits::ConvertFitsPixels(raw.data(), static_cast<std::size_t>(got),
                                                       header.bitpix, header.bscale, header.bzero);
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kSide) * kSide * 2);
}

void BM_ReadFrameCfitsio(benchmark::State& state) {
  const std::string& path = FramePath();
  for (auto _ : state) {
    fitsfile* file = nullptr;
    int status = 0;
    long size[2] = {0, 0};
    int anyNull = 0;
    fits_open_file(&file, path.c_str(), READONLY, &status);
    fits_get_img_size(file, 2, size, &status);
    std::vector<float> image(static_cast<std::size_t>(size[0]) * size[1]);
    fits_read_img(file, TFLOAT, 1, static_cast<LONGLONG>(image.size()), nullptr, image.data(), &anyNull,
                  &status);
    fits_close_file(file, &status);
    if (status != 0) {
      state.SkipWithError("cfitsio failed");
      break;
    }
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kSide) * kSide * 2);
}

// A header without END is read to the end of the file, card by card. The
// time per megabyte must not grow with the size (it once grew linearly,
// the whole read quadratically, by reserving one block at a time).
void BM_ReadHeaderWithoutEnd(benchmark::State& state) {
  const std::size_t megabytes = static_cast<std::size_t>(state.range(0));
  std::string bytes;
  const std::string card = Card("COMMENT no END card in this header");
  const std::size_t blocks = megabytes * 1024 * 1024 / 2880;
  bytes.reserve(blocks * 2880);
  for (std::size_t i = 0; i < blocks * 36; ++i) bytes += card;
  for (auto _ : state) {
    std::istringstream stream(bytes);
    fits::FitsHeader header;
    const fits::FitsStatus status = fits::ReadFitsHeader(stream, fits::FitsReadMode::ReducerMode, header);
    if (status != fits::FitsStatus::HeaderReadError) state.SkipWithError("a header without END was accepted");
    benchmark::DoNotOptimize(header);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

// BITPIX -32 pixels, already byte-swapped, converted to the float image: a
// plain copy, from a buffer that is float-aligned (argument 0) or one byte
// off (argument 1, as a raw buffer inside a larger block may be).
void BM_ConvertFloatPixels(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(kSide) * kSide;
  const std::size_t offset = static_cast<std::size_t>(state.range(0));
  std::vector<float> source(count + 1);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<float>(i % 65536) * 0.25f;
  const unsigned char* raw = reinterpret_cast<const unsigned char*>(source.data()) + offset;
  for (auto _ : state) {
    std::vector<float> image = fits::ConvertFitsPixels(raw, count, -32, 1.0f, 0.0f);
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(count * sizeof(float)));
}

BENCHMARK(BM_ConvertFloatPixels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadHeaderWithoutEnd)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFrameSharedReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFrameSharedReaderReusedBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFrameCfitsio)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FramePath();  // written before timing, so both readers find it in the page cache
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  RemoveFrame();
  return 0;
}
