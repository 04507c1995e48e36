// fitsinfo FILE...: describe FITS images as read by the shared reader.
//
// For each file prints "key: value" lines (file, status, bitpix, naxis1,
// naxis2, bscale, bzero, cards, elements_read, min, max, mean, sum), with
// --cards every header card and with --pixels every converted pixel, row by
// row. --viewer reads the way the viewer does (following a data-less primary
// header into the first extension). Exit status 0 when every file was read.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/fits_reader.h"
#include "common/command_arguments.h"
#include "common/text_format.h"

namespace {

// Lines with numbers, always with "." as the decimal point.
using tellwyn::PrintC;

struct Options {
  bool cards = false;
  bool pixels = false;
  bool viewer = false;
  std::vector<std::string> files;
};

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: fitsinfo [--cards] [--pixels] [--viewer] FILE...\n"
               "  --cards   print every header card\n"
               "  --pixels  print every converted pixel value, row by row\n"
               "  --viewer  read in viewer mode (follow a data-less primary header)\n");
}

// Prints one file's description; true when header and pixels were read in full.
bool DescribeFile(const std::string& path, const Options& options) {
  std::printf("file: %s\n", path.c_str());
  std::ifstream stream(path, std::ios::binary);
  if (!stream.is_open()) {
    std::printf("status: error: cannot open file\n");
    return false;
  }
  fits::FitsHeader header;
  const fits::FitsReadMode mode = options.viewer ? fits::FitsReadMode::ViewerMode : fits::FitsReadMode::ReducerMode;
  const fits::FitsStatus status = fits::ReadFitsHeader(stream, mode, header);
  // A header read in viewer mode reports the blocks of its primary header.
  std::printf("status: %d\n", status == fits::FitsStatus::Ok ? header.primaryBlocks : fits::FitsStatusCode(status));
  std::printf("bitpix: %d\n", header.bitpix);
  std::printf("naxis1: %d\n", header.naxis1);
  std::printf("naxis2: %d\n", header.naxis2);
  PrintC("bscale: %.9g\n", header.bscale);
  PrintC("bzero: %.9g\n", header.bzero);
  std::printf("cards: %d\n", header.cardCount);
  if (status != fits::FitsStatus::Ok) {
    std::printf("elements_read: 0\n");
    std::printf("error: %s\n", fits::FitsStatusMessage(status));
    if (options.cards) {
      for (const std::string& card : header.cards) std::printf("%s\n", card.c_str());
    }
    return false;
  }

  std::vector<unsigned char> raw;
  const fits::FitsPixelRead read =
      fits::ReadFitsPixels(stream, header.naxis1, header.naxis2, header.bitpix, raw, true, true);
  const long long expected = static_cast<long long>(header.naxis1) * header.naxis2;
  if (read.status != fits::FitsStatus::Ok) {
    // Refused before any pixel was read (e.g. the data section is missing).
    std::printf("elements_read: 0\n");
    std::printf("error: %s\n", fits::FitsStatusMessage(read.status));
    return false;
  }
  const long long got = read.elements;
  std::printf("elements_read: %lld\n", got);
  const std::vector<float> pixels =
      fits::ConvertFitsPixels(raw.data(), static_cast<std::size_t>(expected), header.bitpix, header.bscale,
                              header.bzero);
  double sum = 0.0;
  float lo = 0.0f, hi = 0.0f;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const float v = pixels[i];
    if (i == 0 || v < lo) lo = v;
    if (i == 0 || v > hi) hi = v;
    sum += v;
  }
  const double mean = pixels.empty() ? 0.0 : sum / static_cast<double>(pixels.size());
  PrintC("min: %.9g\n", lo);
  PrintC("max: %.9g\n", hi);
  PrintC("mean: %.9g\n", mean);
  PrintC("sum: %.9g\n", sum);
  if (got < expected) {
    std::printf("error: pixel data truncated: %lld of %lld elements read\n", got, expected);
  }
  if (options.cards) {
    for (const std::string& card : header.cards) std::printf("%s\n", card.c_str());
  }
  if (options.pixels) {
    for (float v : pixels) PrintC("%.9g\n", v);
  }
  return got == expected;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--cards") == 0) {
      options.cards = true;
    } else if (std::strcmp(arg, "--pixels") == 0) {
      options.pixels = true;
    } else if (std::strcmp(arg, "--viewer") == 0) {
      options.viewer = true;
    } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      PrintUsage(stdout);
      return 0;
    } else if (std::strcmp(arg, "--") == 0) {
      for (++i; i < argc; ++i) options.files.emplace_back(argv[i]);
    } else if (arg[0] == '-' && arg[1] != '\0') {
      std::fprintf(stderr, "fitsinfo: unknown option %s\n", arg);
      PrintUsage(stderr);
      return tellwyn::kExitUsage;
    } else {
      options.files.emplace_back(arg);
    }
  }
  if (options.files.empty()) {
    PrintUsage(stderr);
    return tellwyn::kExitUsage;
  }
  bool allRead = true;
  for (std::size_t i = 0; i < options.files.size(); ++i) {
    if (i > 0) std::printf("\n");
    allRead = DescribeFile(options.files[i], options) && allRead;
  }
  return allRead ? 0 : 1;
}
