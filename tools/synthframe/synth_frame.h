// Synthetic CCD frames for tests, benchmarks and the demo: Gaussian stars on
// a sky level with Poisson-like and read noise, optional dark current and
// flat-field pattern, written as 16-bit FITS the way CCD cameras write them
// (BITPIX 16, BZERO 32768). Deterministic: the same seed gives the same
// pixels on every platform (own generator, no std distributions).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

// One star: centre in pixel coordinates (pixel i covers [i - 0.5, i + 0.5],
// column x from 0, row y from 0 = first row of the file), total flux in ADU
// (before flat-field response), FWHM in pixels.
struct SynthStar {
  double x = 0.0;
  double y = 0.0;
  double flux = 0.0;
  double fwhm = 2.5;
};

struct SynthFrameOptions {
  int width = 1024;
  int height = 1024;
  double sky = 1000.0;         // sky level, ADU per pixel
  double readNoise = 10.0;     // Gaussian read noise, ADU (sigma)
  bool poissonNoise = true;    // add photon noise of variance signal / gain
  double gain = 1.0;           // electrons per ADU for the photon noise
  uint64_t seed = 1;           // noise seed
  double darkCurrent = 0.0;    // constant dark signal added to every pixel, ADU
  std::vector<float> darkPattern;  // optional per-pixel dark signal (width*height), added
  std::vector<float> flatPattern;  // optional per-pixel response (width*height), multiplies sky and stars
};

// Renders the stars (pixel-integrated Gaussians) on the sky, applies the flat
// response, adds dark signal and noise. Returns width*height floats row by
// row (not clipped; the FITS writer clips to 0..65535).
std::vector<float> RenderFrame(const std::vector<SynthStar>& stars, const SynthFrameOptions& options);

// A smooth vignetting-like response: 1 at the centre falling to
// 1 - depth at the corners, times a fixed pixel-to-pixel ripple of relative
// size `ripple` (deterministic from `seed`).
std::vector<float> MakeFlatPattern(int width, int height, double depth, double ripple,
                                   uint64_t seed);

// `count` stars with uniform random positions at least `margin` px from the
// edges, fluxes log-uniform in [minFlux, maxFlux], and a FWHM of `fwhm`.
std::vector<SynthStar> RandomStarField(int count, int width, int height, double margin,
                                       double minFlux, double maxFlux, double fwhm, uint64_t seed);

// One extra header card. A quoted value is written as a FITS string
// ('text'); an unquoted one right-justified to column 30 (numbers, T/F).
struct FitsCard {
  std::string keyword;
  std::string value;
  bool quoted = true;
  std::string comment;
};

// Standard keywords of a frame. Empty texts (and a negative exposure) leave
// the card out, so tests can write headers that lack a keyword.
struct FrameHeader {
  std::string dateObs;     // DATE-OBS, e.g. "2004-05-12"
  std::string timeObs;     // TIME-OBS, e.g. "21:03:15"
  double exposure = 60.0;  // EXPTIME, seconds; < 0 leaves it out
  std::string filter;      // FILTER
  std::string object;      // OBJECT
  std::vector<FitsCard> extra;  // written after the standard cards, in order
};

// Writes a BITPIX 16 / BZERO 32768 FITS file: each pixel rounded to the
// nearest integer and clipped to 0..65535. Returns false (with `error` set
// when given) when the file cannot be written.
bool WriteFits16(const std::string& path, const std::vector<float>& pixels, int width, int height,
                 const FrameHeader& header, std::string* error = nullptr);

// A 80-character header card (exposed for tests that build odd headers).
std::string FormatCard(const FitsCard& card);

// Deterministic generator: splitmix64 stream with uniform and normal draws.
class SynthRandom {
 public:
  explicit SynthRandom(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  double Uniform();  // [0, 1)
  double Normal();   // mean 0, sigma 1 (Box-Muller)

 private:
  uint64_t state_;
  bool haveSpare_ = false;
  double spare_ = 0.0;
};

}  // namespace synth
