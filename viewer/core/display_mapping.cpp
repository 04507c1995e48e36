#include "viewer/core/display_mapping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "viewer/core/parallel_slices.h"
#include "common/text_format.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantreel {

int ZoomFactorIndex(double zoom) {
  for (int i = 0; i < 7; ++i) {
    if (zoom == static_cast<double>(kZoomFactors[i])) return i;
  }
  return -1;
}

namespace {

// Count, sum and sum of squares of the differences d = v - center over the
// pixels with d * d < limit (every pixel when `clip` is false). Summed in
// double in several independent lanes, two doubles at a time where SSE2 is
// at hand: the passes over large images are bound by the additions.
struct Moments {
  double count = 0;
  double sum = 0;
  double squares = 0;
};

Moments PixelMoments(const float* pixels, std::size_t count, double center, bool clip,
                     double limit) {
  Moments m;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128d c = _mm_set1_pd(center);
  const __m128d lim = _mm_set1_pd(limit);
  const __m128d one = _mm_set1_pd(1.0);
  __m128d n0 = _mm_setzero_pd(), n1 = n0, s0 = n0, s1 = n0, q0 = n0, q1 = n0;
  for (; i + 4 <= count; i += 4) {
    const __m128 v = _mm_loadu_ps(pixels + i);
    const __m128d d0 = _mm_sub_pd(_mm_cvtps_pd(v), c);
    const __m128d d1 = _mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), c);
    __m128d e0 = _mm_mul_pd(d0, d0);
    __m128d e1 = _mm_mul_pd(d1, d1);
    if (clip) {
      const __m128d in0 = _mm_cmplt_pd(e0, lim);
      const __m128d in1 = _mm_cmplt_pd(e1, lim);
      n0 = _mm_add_pd(n0, _mm_and_pd(in0, one));
      n1 = _mm_add_pd(n1, _mm_and_pd(in1, one));
      s0 = _mm_add_pd(s0, _mm_and_pd(in0, d0));
      s1 = _mm_add_pd(s1, _mm_and_pd(in1, d1));
      e0 = _mm_and_pd(in0, e0);
      e1 = _mm_and_pd(in1, e1);
    } else {
      s0 = _mm_add_pd(s0, d0);
      s1 = _mm_add_pd(s1, d1);
    }
    q0 = _mm_add_pd(q0, e0);
    q1 = _mm_add_pd(q1, e1);
  }
  double lanes[2];
  _mm_storeu_pd(lanes, _mm_add_pd(n0, n1));
  m.count = clip ? lanes[0] + lanes[1] : static_cast<double>(i);
  _mm_storeu_pd(lanes, _mm_add_pd(s0, s1));
  m.sum = lanes[0] + lanes[1];
  _mm_storeu_pd(lanes, _mm_add_pd(q0, q1));
  m.squares = lanes[0] + lanes[1];
#endif
  for (; i < count; ++i) {
    const double d = pixels[i] - center;
    if (!clip || d * d < limit) {
      m.count += 1;
      m.sum += d;
      m.squares += d * d;
    }
  }
  return m;
}

// The moments are summed per chunk of a fixed size and the chunk totals are
// added in chunk order, so the result is the same however many threads
// share the chunks.
constexpr std::size_t kMomentChunk = 1 << 16;
constexpr std::size_t kMinChunksPerThread = 4;

Moments ChunkedMoments(const float* pixels, std::size_t count, double center, bool clip,
                       double limit) {
  const std::size_t chunks = (count + kMomentChunk - 1) / kMomentChunk;
  std::vector<Moments> parts(chunks);
  ForEachSlice(chunks, kMinChunksPerThread, [&](std::size_t first, std::size_t last) {
    for (std::size_t c = first; c < last; ++c) {
      const std::size_t start = c * kMomentChunk;
      parts[c] = PixelMoments(pixels + start, std::min(kMomentChunk, count - start), center, clip,
                              limit);
    }
  });
  Moments total;
  for (const Moments& part : parts) {
    total.count += part.count;
    total.sum += part.sum;
    total.squares += part.squares;
  }
  return total;
}

}  // namespace

namespace {

bool AllFinite(const float* pixels, std::size_t count) {
  // Summing v - v is 0 for finite values and NaN for NaN and infinities;
  // one vectorised pass instead of a branch per pixel.
  float probe = 0.0f;
  for (std::size_t i = 0; i < count; ++i) probe += pixels[i] - pixels[i];
  return probe == 0.0f;
}

}  // namespace

DisplayRange ComputeDisplayRange(const float* pixels, std::size_t count) {
  DisplayRange result;
  if (count == 0) return result;
  if (!AllFinite(pixels, count)) {
    // Blank pixels (NaN, infinities) are left out of the range.
    std::vector<float> finite;
    finite.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      if (std::isfinite(pixels[i])) finite.push_back(pixels[i]);
    }
    return ComputeDisplayRange(finite.data(), finite.size());
  }
  const double n = static_cast<double>(count);

  // Mean and variance in one pass, from sums of the values shifted by the
  // first pixel so that the difference of the two sums does not cancel.
  const double shift = pixels[0];
  const Moments all = ChunkedMoments(pixels, count, shift, false, 0.0);
  const double shiftedMean = all.sum / n;
  const double mean = shift + shiftedMean;
  const double variance = std::max(0.0, all.squares / n - shiftedMean * shiftedMean);
  const double limit = 9.0 * variance;  // (3 sigma)^2

  // Mean of the pixels within 3 sigma (summed in double: a float sum over
  // millions of pixels would lose the lower digits), kept as a float.
  const Moments clipped = ChunkedMoments(pixels, count, mean, true, limit);
  if (clipped.count == 0) {
    // Every pixel equal (or no finite spread): show that one value.
    result.displayMin = result.displayMax = static_cast<float>(mean);
    return result;
  }
  const float clippedMean = static_cast<float>(mean + clipped.sum / clipped.count);

  // Variance around it of the pixels within 6 sigma of the first pass.
  const Moments wide = ChunkedMoments(pixels, count, clippedMean, true, 4.0 * limit);
  const double clippedVariance = wide.count > 0 ? wide.squares / wide.count : 10.0 * limit;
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
// Written with max/min so it compiles without branches (std::max(0, NaN)
// is 0); image noise around the range ends would defeat branch prediction.
inline int LimitGrey(double g) { return static_cast<int>(std::min(255.0, std::max(0.0, g))); }
inline int LimitGrey(float g) { return static_cast<int>(std::min(255.0f, std::max(0.0f, g))); }

inline int LinearGrey(float v, float displayMin, float range, float contrast, float polarity,
                      float base) {
  const float g = polarity * (v - displayMin) / range * 255.0f * contrast + base;
  return LimitGrey(g);
}

inline int LogGrey(float v, float displayMin, float range, int polarity, double base) {
  // t below 1, and NaN, count as 1
  const double t = std::max(1.0, static_cast<double>((v - displayMin) / range) + 1.0);
  return LimitGrey(std::log10(t) * polarity * 255.0 + base);
}

// The logarithmic mapping by table over pixel values: [displayMin,
// displayMin + 10 range) is cut into kBuckets equal buckets. The mapping is
// monotonic in the value, so a bucket whose (slightly widened) ends give the
// same grey level gives it for every value that falls into it, and a bucket
// that holds one step of the grey scale gives one level below the first
// value of the step and the next level from it on; that value is found once
// by bisection with the exact formula. Only buckets with several steps (for
// ranges far below the pixels' resolution) use the formula per pixel. Same
// result as LogGrey with a log10 for only a few values.
class LogGreyTable {
 public:
  static constexpr int kBuckets = 1 << 15;

  LogGreyTable(float displayMin, float range, int polarity, double base)
      : displayMin_(displayMin), range_(range), polarity_(polarity), base_(base) {
    const double width = 10.0 * static_cast<double>(range) / kBuckets;
    inverseWidth_ = static_cast<float>(1.0 / width);
    usable_ = std::isfinite(width) && width > 0.0 && std::isnormal(inverseWidth_) &&
              std::isfinite(inverseWidth_) && std::isfinite(displayMin);
    if (!usable_) return;
    // entry 0: below displayMin and NaN; 1..kBuckets: the buckets;
    // kBuckets+1: beyond
    table_.resize(kBuckets + 2);
    table_[0] = Uniform(Exact(displayMin_));
    for (int b = 0; b < kBuckets; ++b) {
      // widened by a tenth of a bucket: more than the rounding of the index
      const float low = BelowOrAt(displayMin + (b - 0.1) * width);
      const float high = AboveOrAt(displayMin + (b + 1.1) * width);
      table_[b + 1] = MakeEntry(low, high);
    }
    table_[kBuckets + 1] = Uniform(Exact(AboveOrAt(displayMin + 10.0 * range)));
  }

  // An empty table for the linear mapping: not usable.
  LogGreyTable() : displayMin_(0.0f), range_(1.0f), polarity_(1), base_(0.0) {}

  // False when the range is too extreme for a table: use Exact then.
  bool Usable() const { return usable_; }

  int Grey(float v) const {
    // index 0 for v < displayMin (and NaN), 1 + bucket, or kBuckets + 1;
    // selects rather than branches, values scatter around displayMin
    const float q = ClampIndex((v - displayMin_) * inverseWidth_ + 1.0f);
    const Entry& e = table_[static_cast<int>(q)];
    if (e.exact) return Exact(v);
    // an add rather than a select the compiler would turn into a branch:
    // sky noise straddles the steps and would defeat branch prediction
    return e.below + static_cast<int>(v >= e.step) * e.delta;
  }

  int Exact(float v) const { return LogGrey(v, displayMin_, range_, polarity_, base_); }

  // out[i] = GreyPixel(Grey(in[i])) for n pixels; the bucket indices of four
  // pixels at a time are computed together where SSE2 is at hand, with the
  // same operations in the same order as Grey.
  void Render(const float* in, std::uint32_t* out, std::size_t n) const {
    const Entry* const entries = table_.data();
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128 low = _mm_set1_ps(displayMin_);
    const __m128 inverse = _mm_set1_ps(inverseWidth_);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 top = _mm_set1_ps(kTop);
    alignas(16) std::int32_t index[4];
    for (; i + 4 <= n; i += 4) {
      const __m128 v = _mm_loadu_ps(in + i);
      // maxps returns its second operand when either is NaN: NaN gives 0
      const __m128 q = _mm_min_ps(
          _mm_max_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(v, low), inverse), one), zero), top);
      _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_cvttps_epi32(q));
      for (int k = 0; k < 4; ++k) {
        const Entry& e = entries[index[k]];
        const float x = in[i + k];
        out[i + k] = GreyPixel(e.exact ? Exact(x) : e.below + static_cast<int>(x >= e.step) * e.delta);
      }
    }
#endif
    for (; i < n; ++i) out[i] = GreyPixel(Grey(in[i]));
  }

 private:
  struct Entry {
    float step;           // first value with the level below + delta
    std::uint8_t below;   // level of values under `step` (and NaN)
    std::int8_t delta;    // -1, 0 or 1
    std::uint8_t exact;   // 1: several steps, use the formula
  };

  static constexpr float kTop = static_cast<float>(kBuckets + 1);

  static Entry Uniform(int grey) {
    return Entry{INFINITY, static_cast<std::uint8_t>(grey), 0, 0};
  }

  Entry MakeEntry(float low, float high) const {
    const int g0 = Exact(low);
    const int g1 = Exact(high);
    if (g0 == g1) return Uniform(g0);
    if (std::abs(g1 - g0) != 1) return Entry{INFINITY, 0, 0, 1};
    // smallest value in (low, high] with level g1: Exact(lo) == g0, Exact(hi) == g1
    float lo = low, hi = high;
    for (;;) {
      const float mid = static_cast<float>(0.5 * (static_cast<double>(lo) + hi));
      if (mid <= lo || mid >= hi) break;
      (Exact(mid) == g1 ? hi : lo) = mid;
    }
    return Entry{hi, static_cast<std::uint8_t>(g0), static_cast<std::int8_t>(g1 - g0), 0};
  }

  // q limited to [0, kTop], NaN to 0, without branches where SSE is at hand.
  static float ClampIndex(float q) {
#if defined(__SSE2__)
    // maxss returns its second operand when either is NaN
    const __m128 low = _mm_max_ss(_mm_set_ss(q), _mm_setzero_ps());
    return _mm_cvtss_f32(_mm_min_ss(low, _mm_set_ss(kTop)));
#else
    q = q > 0.0f ? q : 0.0f;
    return q < kTop ? q : kTop;
#endif
  }
  static float BelowOrAt(double x) {
    const float f = static_cast<float>(x);
    return static_cast<double>(f) > x ? std::nextafter(f, -INFINITY) : f;
  }
  static float AboveOrAt(double x) {
    const float f = static_cast<float>(x);
    return static_cast<double>(f) < x ? std::nextafter(f, INFINITY) : f;
  }

  float displayMin_;
  float range_;
  int polarity_;
  double base_;
  float inverseWidth_ = 0.0f;
  bool usable_ = false;
  std::vector<Entry> table_;
};

}  // namespace

int GreyLevel(float value, const DisplaySettings& settings) {
  if (!std::isfinite(value)) return 0;  // blank pixels are black
  const float range = EffectiveRange(settings);
  const float base = settings.polarity == 1 ? 0.0f : 255.0f;
  if (settings.logScale == 1) {
    return LogGrey(value, settings.displayMin, range, settings.polarity, base);
  }
  return LinearGrey(value, settings.displayMin, range, settings.contrast,
                    static_cast<float>(settings.polarity), base);
}

namespace {

// Below this many pixels per thread a render runs on the calling thread.
constexpr std::size_t kMinRenderPixelsPerThread = 1 << 16;

}  // namespace

void RenderImage(const float* pixels, int width, int height, const DisplaySettings& settings,
                 std::uint32_t* out) {
  if (width <= 0 || height <= 0) return;
  const std::size_t columns = static_cast<std::size_t>(width);
  // Copies in locals: `out` may alias the int fields of `settings`.
  const float range = EffectiveRange(settings);
  const float base = settings.polarity == 1 ? 0.0f : 255.0f;
  const float displayMin = settings.displayMin;
  const float contrast = settings.contrast;
  const float polarity = static_cast<float>(settings.polarity);
  const bool logScale = settings.logScale == 1;
  // Each pixel's level depends on that pixel alone, so the rows are shared
  // out among threads; the table is built once and only read by them.
  const LogGreyTable table = logScale ? LogGreyTable(displayMin, range, settings.polarity, base)
                                      : LogGreyTable();
  const std::size_t minRows = std::max<std::size_t>(1, kMinRenderPixelsPerThread / columns);
  ForEachSlice(static_cast<std::size_t>(height), minRows, [&](std::size_t firstRow,
                                                              std::size_t lastRow) {
    const std::size_t begin = firstRow * columns;
    const std::size_t end = lastRow * columns;
    // Locals again, so the stores to `out` cannot be taken to change them
    // through the captured references, and the linear loop vectorises.
    const float* const in = pixels;
    std::uint32_t* const dest = out;
    if (logScale) {
      if (table.Usable()) {
        table.Render(in + begin, dest + begin, end - begin);
      } else {
        for (std::size_t i = begin; i < end; ++i) dest[i] = GreyPixel(table.Exact(in[i]));
      }
    } else {
      // Plain selects instead of calls so the compiler can vectorise the loop.
      const float lo = displayMin, r = range, c = contrast, p = polarity, b = base;
      for (std::size_t i = begin; i < end; ++i) {
        float g = p * (in[i] - lo) / r * 255.0f * c + b;
        g = g > 0.0f ? g : 0.0f;  // NaN too
        g = g < 255.0f ? g : 255.0f;
        const auto grey = static_cast<std::uint32_t>(static_cast<int>(g));
        dest[i] = 0xFF000000u | grey | (grey << 8) | (grey << 16);
      }
    }
    // Blank pixels (NaN, infinities) are drawn black in either polarity.
    for (std::size_t i = begin; i < end; ++i) {
      if (!std::isfinite(in[i])) dest[i] = GreyPixel(0);
    }
  });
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
  return tellwyn::FormatC("XY:(%d,%d) Val: %.4f", x, y, static_cast<double>(value));
}

std::string FormatRangeValue(float value) {
  return tellwyn::FormatC("%.2f", static_cast<double>(value));
}

}  // namespace vantreel
