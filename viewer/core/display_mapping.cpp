#include "display_mapping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vantreel {

int ZoomFactorIndex(double zoom) {
  for (int i = 0; i < 7; ++i) {
    if (zoom == static_cast<double>(kZoomFactors[i])) return i;
  }
  return -1;
}

DisplayRange ComputeDisplayRange(const float* pixels, std::size_t count) {
  DisplayRange result;
  if (count == 0) return result;
  const double n = static_cast<double>(count);

  double sum = 0.0;
  for (std::size_t i = 0; i < count; ++i) sum += pixels[i];
  const double mean = sum / n;

  double squares = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double d = pixels[i] - mean;
    squares += d * d;
  }
  const double limit = 9.0 * (squares / n);  // (3 sigma)^2

  // The clipped sum is kept in double: a float sum over millions of pixels
  // would lose the mean's lower digits.
  double clippedSum = 0.0;
  std::size_t clippedCount = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double d = pixels[i] - mean;
    if (d * d < limit) {
      clippedSum += pixels[i];
      ++clippedCount;
    }
  }
  if (clippedCount == 0) {
    // Every pixel equal (or no finite spread): show that one value.
    result.displayMin = result.displayMax = static_cast<float>(mean);
    return result;
  }
  const float clippedMean = static_cast<float>(clippedSum / static_cast<double>(clippedCount));

  double clippedSquares = 0.0;
  std::size_t inside = 0;
  const double wideLimit = 4.0 * limit;  // within 6 sigma of the first pass
  for (std::size_t i = 0; i < count; ++i) {
    const double d = static_cast<double>(pixels[i]) - clippedMean;
    if (d * d < wideLimit) {
      clippedSquares += d * d;
      ++inside;
    }
  }
  const double clippedVariance =
      inside > 0 ? clippedSquares / static_cast<double>(inside) : 10.0 * limit;
  const double sd = std::sqrt(clippedVariance);
  result.displayMax = static_cast<float>(clippedMean + 3.0 * sd);
  result.displayMin = static_cast<float>(clippedMean - 0.3 * sd);
  return result;
}

float EffectiveRange(const DisplaySettings& settings) {
  const float range = (settings.displayMax - settings.displayMin) * settings.contrast;
  return range > 0.0f ? range : 1.0f;
}

namespace {

// Truncates toward zero and limits to 0..255 without an out-of-range cast.
inline int LimitGrey(double g) {
  if (!(g > 0.0)) return 0;  // also NaN
  if (g >= 255.0) return 255;
  return static_cast<int>(g);
}

inline int LinearGrey(float v, float displayMin, float range, float contrast, int polarity,
                      float base) {
  const float g = static_cast<float>(polarity) * (v - displayMin) / range * 255.0f * contrast + base;
  return LimitGrey(g);
}

inline int LogGrey(float v, float displayMin, float range, int polarity, double base) {
  double t = static_cast<double>((v - displayMin) / range) + 1.0;
  if (t < 1.0) t = 1.0;
  return LimitGrey(std::log10(t) * polarity * 255.0 + base);
}

// Grey levels of the logarithmic mapping by table: t in [1, 16) is split by
// its exponent and the top kMantissaBits bits of its mantissa into buckets;
// a bucket whose two ends give the same grey level gives it for every t
// inside (the mapping is monotonic), the few buckets that straddle a step
// fall back to the exact formula. Same result as LogGrey, far fewer log10.
class LogGreyTable {
 public:
  static constexpr int kMantissaBits = 12;
  static constexpr int kBucketsPerOctave = 1 << kMantissaBits;

  LogGreyTable(int polarity, double base) : polarity_(polarity), base_(base) {
    table_.resize(4 * kBucketsPerOctave);
    for (int octave = 0; octave < 4; ++octave) {
      const double low = std::ldexp(1.0, octave);
      for (int b = 0; b < kBucketsPerOctave; ++b) {
        const double start = low * (1.0 + static_cast<double>(b) / kBucketsPerOctave);
        const double end = low * (1.0 + static_cast<double>(b + 1) / kBucketsPerOctave);
        const int g0 = Exact(start);
        const int g1 = Exact(std::nextafter(end, 0.0));
        table_[octave * kBucketsPerOctave + b] = g0 == g1 ? static_cast<short>(g0) : -1;
      }
    }
    saturated_ = Exact(16.0);
  }

  int Grey(double t) const {
    if (!(t >= 1.0)) t = 1.0;  // also NaN: the exact formula gives base for t = 1
    if (t >= 16.0) return saturated_;
    int exponent = 0;
    const double mantissa = std::frexp(t, &exponent);  // t = mantissa * 2^exponent, mantissa in [0.5, 1)
    const int octave = exponent - 1;
    const int bucket = static_cast<int>((mantissa * 2.0 - 1.0) * kBucketsPerOctave);
    const short g = table_[octave * kBucketsPerOctave + bucket];
    return g >= 0 ? g : Exact(t);
  }

 private:
  int Exact(double t) const { return LimitGrey(std::log10(t) * polarity_ * 255.0 + base_); }

  int polarity_;
  double base_;
  int saturated_ = 0;
  std::vector<short> table_;
};

}  // namespace

int GreyLevel(float value, const DisplaySettings& settings) {
  const float range = EffectiveRange(settings);
  const float base = settings.polarity == 1 ? 0.0f : 255.0f;
  if (settings.logScale == 1) {
    return LogGrey(value, settings.displayMin, range, settings.polarity, base);
  }
  return LinearGrey(value, settings.displayMin, range, settings.contrast, settings.polarity, base);
}

void RenderImage(const float* pixels, int width, int height, const DisplaySettings& settings,
                 std::uint32_t* out) {
  if (width <= 0 || height <= 0) return;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const float range = EffectiveRange(settings);
  const float base = settings.polarity == 1 ? 0.0f : 255.0f;
  const float displayMin = settings.displayMin;
  if (settings.logScale == 1) {
    const LogGreyTable table(settings.polarity, base);
    for (std::size_t i = 0; i < count; ++i) {
      const double t = static_cast<double>((pixels[i] - displayMin) / range) + 1.0;
      out[i] = GreyPixel(table.Grey(t));
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      out[i] = GreyPixel(
          LinearGrey(pixels[i], displayMin, range, settings.contrast, settings.polarity, base));
    }
  }
}

void FlipImageX(float* pixels, int width, int height) {
  for (int y = 0; y < height; ++y) {
    float* row = pixels + static_cast<std::size_t>(y) * width;
    std::reverse(row, row + width);
  }
}

void FlipImageY(float* pixels, int width, int height) {
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(pixels + static_cast<std::size_t>(top) * width,
                     pixels + static_cast<std::size_t>(top + 1) * width,
                     pixels + static_cast<std::size_t>(bottom) * width);
  }
}

void RotateImageLeft(std::vector<float>& pixels, int& width, int& height) {
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t h = static_cast<std::size_t>(height);
  std::vector<float> turned(w * h);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      turned[(w - 1 - x) * h + y] = pixels[y * w + x];
    }
  }
  pixels.swap(turned);
  std::swap(width, height);
}

int MouseToImage(double position, double zoom) {
  return static_cast<int>(std::floor(position / zoom));
}

std::string FormatReadOut(int x, int y, float value) {
  char text[96];
  std::snprintf(text, sizeof text, "XY:(%d,%d) Val: %.4f", x, y, static_cast<double>(value));
  return text;
}

std::string FormatRangeValue(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
  return text;
}

}  // namespace vantreel
