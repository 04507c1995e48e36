/*
 * Renders synthetic CCD frames and writes them as 16-bit FITS. RenderFrame adds pixel-integrated
 * Gaussian stars to a sky level, applies an optional flat pattern, adds dark signal and then noise
 * from a SynthRandom seeded by the options. MakeFlatPattern and RandomStarField build its inputs
 * from their own seeded streams. WriteFits16 formats the header with FormatCard and packs pixels
 * as big-endian offset integers; the draws happen in a fixed order, so a seed fixes the output.
 */
#include "tools/synthframe/synth_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include "common/angle_units.h"
#include "common/text_format.h"

namespace synth {
namespace {

using tellwyn::kPi;

// Fraction of a unit Gaussian (centre c, sigma s) that falls in [a, b].
double GaussianMass(double a, double b, double c, double s) {
  // Integrates the normalised Gaussian over [a, b] as a difference of two erf values.
  const double k = 1.0 / (s * std::sqrt(2.0));
  return 0.5 * (std::erf((b - c) * k) - std::erf((a - c) * k));
}

}  // namespace

uint64_t SynthRandom::Next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

double SynthRandom::Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

// Box-Muller yields two normal values per pair of uniforms; the second is cached and returned by
// the next call.
double SynthRandom::Normal() {
  if (haveSpare_) {
    haveSpare_ = false;
    return spare_;
  }
  // Redraws a zero so that log(u1) stays finite.
  double u1 = Uniform();
  while (u1 <= 0.0) u1 = Uniform();
  const double u2 = Uniform();
  const double r = std::sqrt(-2.0 * std::log(u1));
  spare_ = r * std::sin(2.0 * kPi * u2);
  haveSpare_ = true;
  return r * std::cos(2.0 * kPi * u2);
}

std::vector<float> RenderFrame(const std::vector<SynthStar>& stars, const SynthFrameOptions& o) {
  const int w = o.width, h = o.height;
  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  std::vector<double> signal(n, o.sky);

  std::vector<double> massX, massY;
  for (const SynthStar& star : stars) {
    const double s = star.fwhm / 2.35482;
    // Covers about 6 sigma around the star's pixel. A FWHM of 2.5 gives s 1.062 and reach 8, so a
    // star at x 100.3 touches columns 92 to 109, clipped to the frame.
    const int reach = static_cast<int>(std::ceil(6.0 * s)) + 1;
    const int x0 = std::max(0, static_cast<int>(std::floor(star.x)) - reach);
    const int x1 = std::min(w - 1, static_cast<int>(std::floor(star.x)) + reach + 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(star.y)) - reach);
    const int y1 = std::min(h - 1, static_cast<int>(std::floor(star.y)) + reach + 1);
    if (x0 > x1 || y0 > y1) continue;
    massX.assign(static_cast<std::size_t>(x1 - x0 + 1), 0.0);
    massY.assign(static_cast<std::size_t>(y1 - y0 + 1), 0.0);
    // The Gaussian is separable, so each pixel's share is the product of its column mass and row
    // mass, each computed once per star.
    for (int x = x0; x <= x1; ++x) massX[x - x0] = GaussianMass(x - 0.5, x + 0.5, star.x, s);
    for (int y = y0; y <= y1; ++y) massY[y - y0] = GaussianMass(y - 0.5, y + 0.5, star.y, s);
    for (int y = y0; y <= y1; ++y) {
      double* row = signal.data() + static_cast<std::size_t>(y) * w;
      const double fy = star.flux * massY[y - y0];
      for (int x = x0; x <= x1; ++x) row[x] += fy * massX[x - x0];
    }
  }

  // A pattern is used only when its size equals width x height exactly; any other size is ignored.
  const bool flat = o.flatPattern.size() == n;
  const bool darkMap = o.darkPattern.size() == n;
  SynthRandom random(o.seed);
  std::vector<float> pixels(n);
  for (std::size_t i = 0; i < n; ++i) {
    double value = signal[i];
    // The flat multiplies the sky and stars but not the dark signal added after it.
    if (flat) value *= o.flatPattern[i];
    double dark = o.darkCurrent;
    if (darkMap) dark += o.darkPattern[i];
    value += dark;
    double variance = o.readNoise * o.readNoise;
    // Photon variance uses the value including dark signal, floored at 0; a gain of 0 or less
    // turns it off.
    if (o.poissonNoise && o.gain > 0.0) variance += std::max(0.0, value) / o.gain;
    // With zero variance, no normal value is drawn and the pixel keeps its exact value.
    if (variance > 0.0) value += std::sqrt(variance) * random.Normal();
    pixels[i] = static_cast<float>(value);
  }
  return pixels;
}

std::vector<float> MakeFlatPattern(int width, int height, double depth, double ripple,
                                   uint64_t seed) {
  std::vector<float> flat(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
  const double corner2 = cx * cx + cy * cy;
  SynthRandom random(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // r2 is normalised to 1 at the corners, so the response runs from 1 at the centre to 1 -
      // depth there; a 1 x 1 frame has corner2 0 and divides by 1.
      const double r2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (corner2 > 0 ? corner2 : 1);
      // The ripple factor is uniform within plus or minus ripple, with one draw per pixel in row
      // order.
      const double value = (1.0 - depth * r2) * (1.0 + ripple * (2.0 * random.Uniform() - 1.0));
      flat[static_cast<std::size_t>(y) * width + x] = static_cast<float>(value);
    }
  }
  return flat;
}

std::vector<SynthStar> RandomStarField(int count, int width, int height, double margin,
                                       double minFlux, double maxFlux, double fwhm, uint64_t seed) {
  SynthRandom random(seed);
  std::vector<SynthStar> stars;
  stars.reserve(static_cast<std::size_t>(std::max(0, count)));
  // minFlux and maxFlux must be positive for the logs; each star uses three draws, x, y, then
  // flux.
  const double logMin = std::log(minFlux), logMax = std::log(maxFlux);
  for (int i = 0; i < count; ++i) {
    SynthStar star;
    star.x = margin + random.Uniform() * (width - 1 - 2 * margin);
    star.y = margin + random.Uniform() * (height - 1 - 2 * margin);
    star.flux = std::exp(logMin + random.Uniform() * (logMax - logMin));
    star.fwhm = fwhm;
    stars.push_back(star);
  }
  return stars;
}

std::string FormatCard(const FitsCard& card) {
  std::string text = card.keyword.substr(0, 8);
  text.resize(8, ' ');
  text += "= ";
  if (card.quoted) {
    std::string quoted = "'";
    for (char c : card.value) {
      quoted += c;
      // An apostrophe inside the value is doubled, as FITS strings require.
      if (c == '\'') quoted += '\'';
    }
    while (quoted.size() < 9) quoted += ' ';  // strings are at least 8 characters
    quoted += '\'';
    text += quoted;
  } else {
    std::string value = card.value;
    // Right-justified in 20 columns, so the value ends at column 30 after the 10 columns of
    // keyword and "= ".
    if (value.size() < 20) value.insert(0, 20 - value.size(), ' ');
    text += value;
  }
  if (!card.comment.empty()) text += " / " + card.comment;
  text.resize(80, ' ');
  return text;
}

bool WriteFits16(const std::string& path, const std::vector<float>& pixels, int width, int height,
                 const FrameHeader& header, std::string* error) {
  const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (pixels.size() < n) {
    if (error) *error = "pixel array smaller than width x height";
    return false;
  }
  std::vector<std::string> cards;
  cards.push_back(FormatCard({"SIMPLE", "T", false, "file conforms to FITS standard"}));
  cards.push_back(FormatCard({"BITPIX", "16", false, "16-bit signed integers"}));
  cards.push_back(FormatCard({"NAXIS", "2", false, ""}));
  cards.push_back(FormatCard({"NAXIS1", std::to_string(width), false, ""}));
  cards.push_back(FormatCard({"NAXIS2", std::to_string(height), false, ""}));
  cards.push_back(FormatCard({"BZERO", "32768", false, "unsigned 16-bit data"}));
  cards.push_back(FormatCard({"BSCALE", "1", false, ""}));
  if (!header.dateObs.empty()) cards.push_back(FormatCard({"DATE-OBS", header.dateObs, true, ""}));
  if (!header.timeObs.empty()) cards.push_back(FormatCard({"TIME-OBS", header.timeObs, true, ""}));
  if (header.exposure >= 0.0) {
    cards.push_back(FormatCard({"EXPTIME", tellwyn::FormatC("%.3f", header.exposure), false, "seconds"}));
  }
  if (!header.filter.empty()) cards.push_back(FormatCard({"FILTER", header.filter, true, ""}));
  if (!header.object.empty()) cards.push_back(FormatCard({"OBJECT", header.object, true, ""}));
  for (const FitsCard& card : header.extra) cards.push_back(FormatCard(card));
  std::string end = "END";
  end.resize(80, ' ');
  cards.push_back(end);

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    if (error) *error = "cannot create '" + path + "'";
    return false;
  }
  std::string block;
  for (const std::string& card : cards) block += card;
  // Rounds the header up to whole 2880-byte blocks of spaces; for example, 10 cards (800 bytes)
  // become one block.
  block.resize((block.size() + 2879) / 2880 * 2880, ' ');
  out.write(block.data(), static_cast<std::streamsize>(block.size()));

  std::vector<unsigned char> data(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    // nearbyint rounds in the current rounding mode, which by default sends halves to the even
    // neighbour; the value is then clipped to 0..65535.
    double v = std::nearbyint(static_cast<double>(pixels[i]));
    v = std::clamp(v, 0.0, 65535.0);
    // Offset by BZERO: 0 is stored as -32768 (bits 0x8000) and 65535 as 32767 (0x7FFF), high byte
    // first.
    const int stored = static_cast<int>(v) - 32768;  // big-endian signed 16-bit
    const uint16_t bits = static_cast<uint16_t>(static_cast<int16_t>(stored));
    data[2 * i] = static_cast<unsigned char>(bits >> 8);
    data[2 * i + 1] = static_cast<unsigned char>(bits & 0xFF);
  }
  data.resize((data.size() + 2879) / 2880 * 2880, 0);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  out.close();
  // Checked after close, so a failure in either write or in the flush is reported here.
  if (!out) {
    if (error) *error = "cannot write '" + path + "'";
    return false;
  }
  return true;
}

}  // namespace synth
