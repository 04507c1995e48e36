/*
 * Converts between image data and the text used by the measuring and marking commands: row or
 * column dumps, artificial stars with their log, XY DAT point lists and the DELTA_X / DELTA_Y
 * cards. The functions are independent of each other and share no state. Only AddArtificialStars
 * changes pixels, and it takes its randomness from the caller's generator, so a fixed generator
 * gives a repeatable result.
 */
#include "viewer/core/marks_and_stars.h"

#include <cmath>
#include <sstream>

#include "common/text_format.h"

namespace vantreel {

namespace {

// "%4d %15.6f" lines of `count` pixels, the i-th at first + i * step.
std::string FormatSlice(const std::vector<float>& pixels, std::size_t first, std::size_t step, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    // Lines are numbered from 0. For a column slice of a 4-wide image at column 2, the pixels read
    // are 2, 6, 10 and so on.
    text += tellwyn::FormatC("%4d %15.6f\n", i, static_cast<double>(pixels[first + i * step]));
  }
  return text;
}

}  // namespace

std::string FormatRowSlice(const std::vector<float>& pixels, int width, int height, int row) {
  if (row < 0 || row >= height) return {};
  // The cast to size_t keeps row * width from overflowing int on large images.
  return FormatSlice(pixels, static_cast<std::size_t>(row) * width, 1, width);
}

std::string FormatColumnSlice(const std::vector<float>& pixels, int width, int height, int column) {
  if (column < 0 || column >= width) return {};
  return FormatSlice(pixels, static_cast<std::size_t>(column), static_cast<std::size_t>(width), height);
}

std::string FirstWord(const std::string& text) {
  std::istringstream words(text);
  std::string word;
  // Leading whitespace is skipped; blank text leaves the word empty.
  words >> word;
  return word;
}

// For example, fwhm 3 gives ceil(11.475) = 12, a 25 x 25 profile.
int StarProfileRadius(double fwhm) { return static_cast<int>(std::ceil(3.825 * fwhm)); }

std::string AddArtificialStars(std::vector<float>& pixels, int width, int height,
                               const ArtificialStars& stars, const std::function<int()>& random) {
  std::string log;
  const int r = StarProfileRadius(stars.fwhm);
  for (int k = 0; k < stars.count; ++k) {
    const int ox = stars.boxWidth != 0 ? random() % stars.boxWidth : 0;
    const int oy = stars.boxHeight != 0 ? random() % stars.boxHeight : 0;
    // With box 300 and centre 1000, ox lies in 0..299, so sx lies in 850..1149.
    const int sx = ox + stars.centreX - stars.boxWidth / 2;
    const int sy = oy + stars.centreY - stars.boxHeight / 2;
    double flux = 0.0;
    for (int i = -r; i <= r; ++i) {
      for (int j = -r; j <= r; ++j) {
        const double d = std::sqrt(static_cast<double>(i) * i + static_cast<double>(j) * j);
        const double scaled = 1.6617 * d / stars.fwhm;
        const double g = stars.peak * std::exp(-scaled * scaled);
        flux += g;
        const int x = sx + j;
        const int y = sy + i;
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        float& p = pixels[static_cast<std::size_t>(y) * width + x];
        p = static_cast<float>(p + g);
        // The flux was already increased by the unclipped value, so clipping does not change the
        // logged magnitude.
        if (p > 60000.0f) p = 60000.0f;
      }
    }
    // A flux of 600 logs 0.00; ten times that logs -2.50.
    log += tellwyn::FormatC("%d %d %6.2f\n", sx, sy, -2.5 * std::log10(flux / 600.0));
  }
  return log;
}

std::vector<MarkPoint> ReadMarkPoints(const std::string& text) {
  std::vector<MarkPoint> points;
  std::istringstream words(text);
  std::string a, b;
  while (words >> a >> b) {
    const auto x = tellwyn::ParseDoublePrefix(a);
    const auto y = tellwyn::ParseDoublePrefix(b);
    // Reading stops at the first pair where either word fails to parse, or where a lone word is
    // left over.
    if (!x || !y) break;
    points.push_back({*x, *y});
  }
  return points;
}

// The ten characters of "DELTA_X = " are followed by the value right-aligned in a 20-character
// field.
std::string DeltaXCard(double delta) { return tellwyn::FormatC("DELTA_X = %20.1f", delta); }
std::string DeltaYCard(double delta) { return tellwyn::FormatC("DELTA_Y = %20.1f", delta); }

}  // namespace vantreel
