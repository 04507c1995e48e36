/*
 * Tests the detection stages separately: the 5×5 detection kernel, the convolution and its zeroed
 * border, the bins of the noise histogram, the fused filter-plus-histogram against a term-by-term
 * reference, the Gaussian noise-level fit, the candidate scan and the measurement of one
 * candidate. Inputs are either hand-set arrays or frames rendered with the synth tools. Abort
 * paths are tested by passing a flag that is already set.
 */
#include "reducer/reduction/star_detection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "tools/synthframe/synth_frame.h"

namespace kestrune {
namespace {

// The kernel must be symmetric under transposition and under a row flip, and must sum to zero so
// that a flat background filters away.
TEST(DetectionKernel, SymmetricAndSumsToZero) {
  double sum = 0;
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) {
      sum += kDetectionKernel[r][c];
      EXPECT_EQ(kDetectionKernel[r][c], kDetectionKernel[c][r]);
      EXPECT_EQ(kDetectionKernel[r][c], kDetectionKernel[4 - r][c]);
    }
  EXPECT_NEAR(sum, 0.0, 1e-4);  // the tabulated values are rounded
  EXPECT_FLOAT_EQ(kDetectionKernel[2][2], 0.156775504f);
}

TEST(FilterImage, ImpulseResponseAndZeroBorder) {
  const int w = 12, h = 10;
  std::vector<float> image(w * h, 0.0f);
  const int cx = 6, cy = 5;
  image[cy * w + cx] = 100.0f;
  // The output is pre-filled with -7 so that the border checks below prove the filter writes zeros
  // there instead of leaving the buffer alone.
  std::vector<float> filtered(w * h, -7.0f);
  FilterImage(image.data(), w, h, filtered.data());
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      EXPECT_FLOAT_EQ(filtered[(cy + dy) * w + cx + dx], 100.0f * kDetectionKernel[dy + 2][dx + 2]);
  // In flat index order the first 2w+2 and the last 2w+2 elements are zeroed, which is two whole
  // rows plus two pixels at each end.
  for (int p = 0; p < 2 * w + 2; ++p) EXPECT_EQ(filtered[p], 0.0f) << p;
  for (int p = w * (h - 2) - 2; p < w * h; ++p) EXPECT_EQ(filtered[p], 0.0f) << p;

  // A constant image filters to (nearly) zero everywhere.
  std::vector<float> flat(w * h, 100.0f);
  FilterImage(flat.data(), w, h, filtered.data());
  // A constant of 100 times a kernel sum of up to about 1e-4 leaves a residue near 0.01, hence the
  // 0.011 tolerance.
  for (float v : filtered) EXPECT_NEAR(v, 0.0f, 0.011f);
}

TEST(NoiseHistogram, BinEdges) {
  struct Case {
    float value;
    int bin;  // -1: not counted
  };
  // A value is counted in bin floor(v) + 50 only when |floor(v)| < 50. So -49.5 floors to -50 and
  // is skipped, -48.2 floors to -49 and lands in bin 1, -0.5 floors to -1 and lands in bin 49, and
  // 50.0 is skipped. Bin 0 can therefore never be filled.
  const Case cases[] = {{-49.5f, -1}, {-50.0f, -1}, {-49.0f, 1}, {-0.5f, 49}, {0.0f, 50},
                        {0.99f, 50},  {49.9f, 99},  {50.0f, -1}, {-48.2f, 1}};
  for (const Case& c : cases) {
    double bins[100];
    NoiseHistogram(&c.value, 1, bins);
    double total = 0;
    for (double b : bins) total += b;
    if (c.bin < 0) {
      EXPECT_EQ(total, 0.0) << c.value;
    } else {
      EXPECT_EQ(total, 1.0) << c.value;
      EXPECT_EQ(bins[c.bin], 1.0) << c.value;
    }
    EXPECT_EQ(bins[0], 0.0);
  }
}

// The filter written out term by term: the kernel sum at every element of
// the valid range, in row-offset then column-offset order, 0 elsewhere.
std::vector<float> PlainFilter(const std::vector<float>& image, int w, int h) {
  std::vector<float> out(image.size(), 0.0f);
  // The valid range is [2w+2, w(h-2)-2), computed in long long to avoid int overflow. For a 1×1
  // frame, first is 4 and last is -3, so the loop body never runs.
  const long long first = 2LL * w + 2, last = static_cast<long long>(w) * (h - 2) - 2;
  for (long long p = first; p < last; ++p) {
    float sum = 0.0f;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) sum += kDetectionKernel[dy + 2][dx + 2] * image[p + dy * w + dx];
    out[p] = sum;
  }
  return out;
}

// The fused filter and histogram against the plain filter and a histogram
// counted one value at a time, bit for bit, on frames of odd sizes (one
// stretch and many, frames too small for any valid element) holding noise,
// steep steps, values on the bin edges and non-finite pixels.
TEST(FilterImageWithHistogram, SameBitsAsFilterThenHistogram) {
  struct Case {
    int w, h;
  };
  // Case is taken by value; 1×1 leaves no valid element at all.
  for (const Case c : {Case{1, 1}, Case{7, 4}, Case{5, 5}, Case{9, 6}, Case{131, 97}, Case{300, 211}}) {
    std::vector<float> image(static_cast<size_t>(c.w) * c.h);
    uint32_t state = 12345u + static_cast<uint32_t>(c.w);
    for (size_t i = 0; i < image.size(); ++i) {
      // A linear congruential generator with a fixed seed per width; its top 24 bits are scaled to
      // [0, 1).
      state = state * 1664525u + 1013904223u;
      const float noise = static_cast<float>(state >> 8) / static_cast<float>(1 << 24);
      // Every 17th pixel is a spike of up to 2000 counts, which makes steep steps next to a
      // background near 100 to 160.
      image[i] = (i % 17 == 0) ? 2000.0f * noise : 100.0f + 60.0f * noise;
      // Flooring some pixels puts whole-number values into the input, which can land filtered
      // values on bin edges.
      if (i % 53 == 0) image[i] = std::floor(image[i]);
    }
    // The NaN and infinity spread through the filter. memcmp compares bits, so NaN outputs still
    // match one another where a float == test would fail.
    if (image.size() > 200) {
      image[150] = NAN;
      image[180] = INFINITY;
    }
    const std::vector<float> expected = PlainFilter(image, c.w, c.h);
    double expectedBins[100] = {};
    for (float v : expected) {
      const float f = std::floor(v);
      // A NaN floor fails the fabs test, so non-finite outputs are left out of the expected
      // histogram.
      if (std::fabs(f) < 50.0f) expectedBins[static_cast<int>(f) + 50] += 1.0;
    }
    std::vector<float> fused(image.size(), 7.0f), plain(image.size(), 7.0f);
    double bins[100], plainBins[100];
    FilterImageWithHistogram(image.data(), c.w, c.h, fused.data(), bins);
    FilterImage(image.data(), c.w, c.h, plain.data());
    NoiseHistogram(plain.data(), plain.size(), plainBins);
    for (size_t i = 0; i < image.size(); ++i) {
      const bool same = std::memcmp(&fused[i], &expected[i], sizeof(float)) == 0 &&
                        std::memcmp(&plain[i], &expected[i], sizeof(float)) == 0;
      ASSERT_TRUE(same) << c.w << "x" << c.h << " element " << i << ": " << fused[i] << " " << plain[i]
                        << " " << expected[i];
    }
    for (int b = 0; b < 100; ++b) {
      EXPECT_EQ(bins[b], expectedBins[b]) << c.w << "x" << c.h << " bin " << b;
      EXPECT_EQ(plainBins[b], expectedBins[b]) << c.w << "x" << c.h << " bin " << b;
    }
  }
}

TEST(MeasureNoiseLevel, FindsTheWidthOfGaussianNoise) {
  synth::SynthRandom random(5);
  const int w = 256, h = 256;
  std::vector<float> filtered(w * h);
  // Filtered values drawn with mean 3 and standard deviation 6, so the fit should find background
  // 3 and level 2.35482 × 6 ≈ 14.13, the FWHM of that Gaussian.
  for (float& v : filtered) v = static_cast<float>(3.0 + 6.0 * random.Normal());
  NoiseLevel noise;
  ASSERT_TRUE(MeasureNoiseLevel(filtered.data(), filtered.size(), noise));
  EXPECT_NEAR(noise.background, 3.0, 0.15);
  EXPECT_NEAR(noise.level, 2.35482 * 6.0, 0.3);
  std::atomic<bool> abort{true};
  // A flag that is already set makes the fit fail, and the call returns false.
  EXPECT_FALSE(MeasureNoiseLevel(filtered.data(), filtered.size(), noise, &abort));
}

struct Found {
  std::vector<std::pair<int, int>> positions;  // (column, row)
  int aborted = 0;
};

Found Scan(const std::vector<float>& image, const std::vector<float>& filtered, int w, int h,
           const PhotometrySettings& settings) {
  Found found;
  NoiseLevel noise{0.0f, 1.0f};  // threshold = detectionThreshold
  ScanCandidates(image.data(), filtered.data(), w, h, settings, noise,
                 [&](const StarCandidate& c) { found.positions.push_back({c.column, c.row}); },
                 [&] { ++found.aborted; });
  return found;
}

TEST(ScanCandidates, LocalMaximaAboveThresholdInsideTheBorder) {
  const int w = 40, h = 40;
  PhotometrySettings settings;  // U = 6, threshold 5
  std::vector<float> image(w * h, 100.0f);
  std::vector<float> filtered(w * h, 0.0f);
  auto set = [&](int c, int r, float v) { filtered[r * w + c] = v; };
  set(10, 10, 9.0f);
  set(11, 10, 9.0f);          // equal neighbour: both are candidates
  set(20, 20, 9.0f);
  set(21, 21, 9.5f);          // strictly greater neighbour: only (21, 21)
  set(30, 12, 4.9f);          // below the threshold
  set(6, 25, 9.0f);           // column == U: outside the border
  set(7, 30, 9.0f);           // column == U + 1: inside
  set(25, 33, 9.0f);          // row == H - U - 1: inside
  set(28, 34, 9.0f);          // row == H - U: outside
  set(15, 30, 9.0f);
  image[30 * w + 15] = 60000.0f;  // saturated peak pixel
  const Found found = Scan(image, filtered, w, h, settings);
  // Results arrive in row order. (20,20) loses to its greater neighbour, (30,12) is below the
  // threshold, (6,25) and (28,34) fall on the border, and (15,30) is dropped because its image
  // pixel is saturated.
  const std::vector<std::pair<int, int>> expected = {{10, 10}, {11, 10}, {21, 21}, {7, 30}, {25, 33}};
  EXPECT_EQ(found.positions, expected);
  EXPECT_EQ(found.aborted, 0);
}

TEST(MeasureCandidate, WidthAndCentreOfARenderedStar) {
  struct Case {
    double x, y, fwhm;
  };
  const Case cases[] = {{30.0, 30.0, 2.5}, {30.3, 29.8, 2.5}, {29.6, 30.45, 3.2}};
  for (const Case& c : cases) {
    synth::SynthFrameOptions options;
    options.width = options.height = 60;
    options.sky = 800.0;
    options.readNoise = 0.0;
    // With no read noise and no Poisson noise, the sky is exactly 800 and the centre can be
    // checked to 0.05 pixel.
    options.poissonNoise = false;
    const auto image = synth::RenderFrame({{c.x, c.y, 80000.0, c.fwhm}}, options);
    PhotometrySettings settings;
    StarCandidate candidate;
    int aborted = 0;
    MeasureCandidate(image.data(), 60, 60, 30, 30, settings, candidate, [&] { ++aborted; });
    EXPECT_EQ(aborted, 0);
    EXPECT_NEAR(candidate.sky, 800.0f, 0.5f);
    EXPECT_NEAR(30 + candidate.dx, c.x, 0.05) << c.x;
    EXPECT_NEAR(30 + candidate.dy, c.y, 0.05) << c.y;
    // Pixel integration widens the profile slightly (sigma^2 + 1/12).
    const double s = c.fwhm / 2.35482;
    // For example, a FWHM of 2.5 gives s = 1.0617; sqrt(1.1272 + 0.0833) = 1.1002, and 2.35482 ×
    // 1.1002 ≈ 2.591.
    const double expected = 2.35482 * std::sqrt(s * s + 1.0 / 12.0);
    EXPECT_NEAR(candidate.fwhm[0], expected, 0.08);
    EXPECT_NEAR(candidate.fwhm[1], expected, 0.08);
    EXPECT_NEAR(candidate.meanFwhm, expected, 0.15);
    // shift is the length of the sub-pixel offset vector (dx, dy).
    EXPECT_NEAR(candidate.shift, std::hypot(candidate.dx, candidate.dy), 1e-6);
  }
}

TEST(MeasureCandidate, AbortedFitsReportAndZeroTheOffsets) {
  synth::SynthFrameOptions options;
  options.width = options.height = 40;
  options.readNoise = 0.0;
  options.poissonNoise = false;
  const auto image = synth::RenderFrame({{20.3, 20.2, 50000.0, 2.5}}, options);
  PhotometrySettings settings;
  StarCandidate candidate;
  int aborted = 0;
  std::atomic<bool> abort{true};
  MeasureCandidate(image.data(), 40, 40, 20, 20, settings, candidate, [&] { ++aborted; }, &abort);
  // With the flag already set, the abort callback is called four times, and the offsets and mean
  // FWHM are left at zero instead of carrying partial results.
  EXPECT_EQ(aborted, 4);
  EXPECT_EQ(candidate.dx, 0.0f);
  EXPECT_EQ(candidate.dy, 0.0f);
  EXPECT_EQ(candidate.meanFwhm, 0.0f);
}

}  // namespace
}  // namespace kestrune
