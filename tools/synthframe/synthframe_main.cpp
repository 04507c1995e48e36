// Command-line front end of the synthetic frame renderer: writes one random
// star field as a 16-bit FITS file and, optionally, the true star list.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/synthframe/synth_frame.h"

#include "common/command_arguments.h"
#include "common/text_format.h"

namespace {

// A number option, read like atof but always with "." as the decimal point.
double Number(const char* text) { return tellwyn::ParseDoublePrefix(text).value_or(0.0); }

// Prints the synopsis to stderr; main calls it for every argument error and then returns
// tellwyn::kExitUsage.
void Usage() {
  std::fprintf(stderr,
               "usage: synthframe OUTPUT.fits [--width N] [--height N] [--stars N] [--seed N]\n"
               "       [--sky ADU] [--read-noise ADU] [--fwhm PX] [--min-flux ADU] [--max-flux ADU]\n"
               "       [--dark ADU] [--flat DEPTH] [--date YYYY-MM-DD] [--time hh:mm:ss]\n"
               "       [--exptime S] [--filter NAME] [--object NAME] [--truth LIST.txt]\n");
}

}  // namespace

// Reads OUTPUT and the flag/value pairs, then makes the optional flat, draws the stars, renders
// the frame, writes the FITS file and finally the truth list. Argument errors exit with
// kExitUsage; a failed write exits with 1.
int main(int argc, char** argv) {
  // The output path must come first: a first argument starting with '-' is taken as a misplaced
  // flag.
  if (argc < 2 || argv[1][0] == '-') {
    Usage();
    return tellwyn::kExitUsage;
  }
  const std::string output = argv[1];
  synth::SynthFrameOptions options;
  synth::FrameHeader header;
  // Header defaults, written unless --date, --time, --filter or --object replace them.
  header.dateObs = "2004-05-12";
  header.timeObs = "21:03:15";
  header.filter = "V";
  header.object = "FIELD";
  int starCount = 300;
  uint64_t starSeed = 1;
  double fwhm = 2.5, minFlux = 2000.0, maxFlux = 300000.0, flatDepth = 0.0;
  std::string truthPath;
  // Every flag takes exactly one value. A flag in last place with nothing after it, or any unknown
  // flag, prints the usage.
  for (int i = 2; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) {
      Usage();
      return tellwyn::kExitUsage;
    }
    const char* value = argv[++i];
    if (flag == "--width") options.width = std::atoi(value);
    else if (flag == "--height") options.height = std::atoi(value);
    else if (flag == "--stars") starCount = std::atoi(value);
    else if (flag == "--seed") options.seed = starSeed = std::strtoull(value, nullptr, 10);
    else if (flag == "--sky") options.sky = Number(value);
    else if (flag == "--read-noise") options.readNoise = Number(value);
    else if (flag == "--fwhm") fwhm = Number(value);
    else if (flag == "--min-flux") minFlux = Number(value);
    else if (flag == "--max-flux") maxFlux = Number(value);
    else if (flag == "--dark") options.darkCurrent = Number(value);
    else if (flag == "--flat") flatDepth = Number(value);
    else if (flag == "--date") header.dateObs = value;
    else if (flag == "--time") header.timeObs = value;
    else if (flag == "--exptime") header.exposure = Number(value);
    else if (flag == "--filter") header.filter = value;
    else if (flag == "--object") header.object = value;
    else if (flag == "--truth") truthPath = value;
    else {
      Usage();
      return tellwyn::kExitUsage;
    }
  }
  // atoi yields 0 for text that is not a number, so a garbled size also ends here.
  if (options.width <= 0 || options.height <= 0) {
    std::fprintf(stderr, "synthframe: width and height must be positive\n");
    return tellwyn::kExitUsage;
  }
  // A zero, negative or unreadable --flat depth makes no flat pattern.
  if (flatDepth > 0.0)
    options.flatPattern = synth::MakeFlatPattern(options.width, options.height, flatDepth, 0.0, 1);
  // 8.0 is the margin kept from each edge; the tests show positions staying within [margin, size -
  // 1 - margin].
  const auto stars = synth::RandomStarField(starCount, options.width, options.height, 8.0, minFlux,
                                            maxFlux, fwhm, starSeed + 1000);
  const auto pixels = synth::RenderFrame(stars, options);
  std::string error;
  if (!synth::WriteFits16(output, pixels, options.width, options.height, header, &error)) {
    std::fprintf(stderr, "synthframe: %s\n", error.c_str());
    return 1;
  }
  // The list is written only after the FITS file succeeded: one line per star giving x, y, flux
  // and fwhm in the order RandomStarField returned them.
  if (!truthPath.empty()) {
    std::ofstream truth(truthPath);
    if (!truth) {
      std::fprintf(stderr, "synthframe: cannot write '%s'\n", truthPath.c_str());
      return 1;
    }
    for (const auto& star : stars) {
      truth << tellwyn::FormatC("%.4f %.4f %.2f %.3f\n", star.x, star.y, star.flux, star.fwhm);
    }
  }
  return 0;
}
