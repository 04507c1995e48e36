/*
 * Checks the mapping from pixel values to grey levels and the image geometry helpers. GreyLevel is
 * the reference: a table pins its linear and logarithmic curves, both polarities and the contrast,
 * and RenderImage must produce GreyPixel(GreyLevel(v)) for every pixel, blanks and large images
 * included. ComputeDisplayRange is checked for its clipped statistics, for leaving out NaN and
 * infinities and for repeatable results; rotations, flips, mouse-to-pixel mapping, read-out texts
 * and zoom factor indices follow.
 */
#include "viewer/core/display_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace vantreel {
namespace {

// One row of the grey table: the display settings, the pixel value and the level GreyLevel must
// return.
struct GreyCase {
  const char* name;
  int logScale;
  int polarity;
  float contrast;
  float displayMin;
  float displayMax;
  float value;
  int grey;
};

class GreyLevelTable : public ::testing::TestWithParam<GreyCase> {};

TEST_P(GreyLevelTable, MapsValueToGrey) {
  const GreyCase& c = GetParam();
  DisplaySettings s;
  s.logScale = c.logScale;
  s.polarity = c.polarity;
  s.contrast = c.contrast;
  s.displayMin = c.displayMin;
  s.displayMax = c.displayMax;
  // The case name is printed on failure because the generated test names carry only the index.
  EXPECT_EQ(GreyLevel(c.value, s), c.grey) << c.name;
}

// Levels are truncated, not rounded: lin offset min is (1025 - 1000) / 100 * 255 = 63.75, so 63.
// Negative polarity takes 255 times one minus the fraction, so lin neg half is 127 and log neg
// range top is 255 * (1 - log10 2) = 178.2, so 178 rather than 255 - 76. In log mode v = 100 gives
// t = 2 and 255 * log10 2 = 76.8, so 76; with contrast 0.5 the same 76 already comes at v = 50.
// With an empty range, lin flat c0.5 maps 11 to 1 * 255 * 0.5 = 127.5, so 127.
INSTANTIATE_TEST_SUITE_P(
    Cases, GreyLevelTable,
    ::testing::Values(
        // linear, positive: min black, max white, halfway 127.5 truncated
        GreyCase{"lin min", 0, 1, 1.0f, 0, 100, 0, 0},
        GreyCase{"lin max", 0, 1, 1.0f, 0, 100, 100, 255},
        GreyCase{"lin half", 0, 1, 1.0f, 0, 100, 50, 127},
        GreyCase{"lin below", 0, 1, 1.0f, 0, 100, -10, 0},
        GreyCase{"lin above", 0, 1, 1.0f, 0, 100, 1e30f, 255},
        GreyCase{"lin offset min", 0, 1, 1.0f, 1000, 1100, 1025, 63},
        // linear, negative: min white, falling with the value
        GreyCase{"lin neg min", 0, -1, 1.0f, 0, 100, 0, 255},
        GreyCase{"lin neg max", 0, -1, 1.0f, 0, 100, 100, 0},
        GreyCase{"lin neg half", 0, -1, 1.0f, 0, 100, 50, 127},
        GreyCase{"lin neg below", 0, -1, 1.0f, 0, 100, -50, 255},
        // linear: contrast is in range and slope alike, so no change
        GreyCase{"lin contrast 0.5", 0, 1, 0.5f, 0, 100, 50, 127},
        GreyCase{"lin contrast 2", 0, 1, 2.0f, 0, 100, 50, 127},
        // max <= min: range 1, slope keeps the contrast
        GreyCase{"lin flat c2", 0, 1, 2.0f, 10, 10, 10.5f, 255},
        GreyCase{"lin flat c0.5", 0, 1, 0.5f, 10, 10, 11, 127},
        GreyCase{"lin inverted range", 0, 1, 1.0f, 10, 5, 10.25f, 63},
        // logarithmic, positive: t = (v-min)/range + 1, grey 255 log10 t
        GreyCase{"log min", 1, 1, 1.0f, 0, 100, 0, 0},
        GreyCase{"log range top", 1, 1, 1.0f, 0, 100, 100, 76},
        GreyCase{"log t=10", 1, 1, 1.0f, 0, 100, 900, 255},
        GreyCase{"log below min", 1, 1, 1.0f, 0, 100, -50, 0},
        GreyCase{"log far above", 1, 1, 1.0f, 0, 100, 1e30f, 255},
        GreyCase{"log contrast 0.5", 1, 1, 0.5f, 0, 100, 50, 76},
        // logarithmic, negative
        GreyCase{"log neg min", 1, -1, 1.0f, 0, 100, 0, 255},
        GreyCase{"log neg range top", 1, -1, 1.0f, 0, 100, 100, 178},
        GreyCase{"log neg t=10", 1, -1, 1.0f, 0, 100, 900, 0},
        GreyCase{"log neg below", 1, -1, 1.0f, 0, 100, -50, 255}),
    [](const ::testing::TestParamInfo<GreyCase>& info) { return "case" + std::to_string(info.index); });

// A NaN pixel must map to level 0, black, under both scales; only positive polarity is checked
// here.
TEST(GreyLevel, NotANumberIsBlackInPositivePolarity) {
  DisplaySettings s;
  s.displayMax = 10;
  for (int log : {0, 1}) {
    s.logScale = log;
    EXPECT_EQ(GreyLevel(std::nanf(""), s), 0);
  }
}

// The renderer's fast paths must give exactly the level of GreyLevel for
// every value: random floats, whole numbers (as from integer images, which
// can sit right on a step of the grey scale), values exactly on the steps,
// and a range far narrower than the spacing of the values.
TEST(RenderImage, AgreesWithGreyLevelEverywhere) {
  // Five ranges: an ordinary one, one with fractional bounds, a negative one, a span of 0.001 at
  // 1e6, where neighbouring floats lie 0.0625 apart, and an empty one with max equal to min.
  struct Range {
    float displayMin, displayMax;
  };
  const Range ranges[] = {{0, 100}, {990.3f, 1075.7f}, {-50, -20}, {1e6f, 1e6f + 0.001f}, {5, 5}};
  std::mt19937 random(7);
  for (const Range& r : ranges) {
    // The span is held at 1 or more so that the empty and the tiny ranges still spread test values
    // from two spans below min to 17 above.
    const float span = std::max(1.0f, r.displayMax - r.displayMin);
    std::uniform_real_distribution<float> spread(r.displayMin - 2 * span, r.displayMin + 17 * span);
    std::vector<float> pixels;
    for (int i = 0; i < 30000; ++i) pixels.push_back(spread(random));
    for (int i = 0; i < 30000; ++i) pixels.push_back(std::round(spread(random)));
    for (int k = 0; k <= 256; ++k) {
      // t = 10^(k/255) puts the value where 255 * log10 t is exactly k, the boundary between
      // logarithmic steps k - 1 and k, for k from 0 to 256.
      pixels.push_back(static_cast<float>(r.displayMin + (std::pow(10.0, k / 255.0) - 1.0) * span));
    }
    pixels.push_back(std::nanf(""));
    pixels.push_back(INFINITY);
    pixels.push_back(-INFINITY);
    const int width = static_cast<int>(pixels.size());
    std::vector<std::uint32_t> out(pixels.size());
    for (int log : {0, 1}) {
      for (int polarity : {1, -1}) {
        for (float contrast : {1.0f, 0.3f, 2.5f}) {
          DisplaySettings s;
          s.logScale = log;
          s.polarity = polarity;
          s.contrast = contrast;
          s.displayMin = r.displayMin;
          s.displayMax = r.displayMax;
          RenderImage(pixels.data(), width, 1, s, out.data());
          int mismatches = 0;
          for (std::size_t i = 0; i < pixels.size(); ++i) {
            // A single differing pixel counts; the test wants none for any mix of scale, polarity
            // and contrast.
            if (out[i] != GreyPixel(GreyLevel(pixels[i], s))) ++mismatches;
          }
          EXPECT_EQ(mismatches, 0) << "range " << r.displayMin << ".." << r.displayMax << " log "
                                   << log << " polarity " << polarity << " contrast " << contrast;
        }
      }
    }
  }
}

// Large enough to be shared out among threads: every row is written, each
// pixel with the level of its own value.
TEST(RenderImage, LargeImageAgreesWithGreyLevelInEveryRow) {
  // 517 x 409 = 211453 pixels, with odd sizes on both sides.
  const int width = 517, height = 409;
  std::mt19937 random(11);
  std::normal_distribution<float> sky(1000.0f, 25.0f);
  std::vector<float> pixels(static_cast<std::size_t>(width) * height);
  for (float& p : pixels) p = std::round(sky(random));
  // One bright outlier and a NaN in the final pixel sit among rounded sky values near 1000 with
  // spread 25.
  pixels[12345] = 30000.0f;
  pixels.back() = std::nanf("");
  for (int log : {0, 1}) {
    for (int polarity : {1, -1}) {
      DisplaySettings s;
      s.logScale = log;
      s.polarity = polarity;
      s.displayMin = 990.3f;
      s.displayMax = 1075.7f;
      // The output starts filled with a marker value, so any pixel the renderer skipped shows up
      // as a mismatch.
      std::vector<std::uint32_t> out(pixels.size(), 0x12345678u);
      RenderImage(pixels.data(), width, height, s, out.data());
      int mismatches = 0;
      for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (out[i] != GreyPixel(GreyLevel(pixels[i], s))) ++mismatches;
      }
      EXPECT_EQ(mismatches, 0) << "log " << log << " polarity " << polarity;
    }
  }
}

// Level 0 gives the bytes 0, 0, 0, 0xFF and level 127 gives 127, 127, 127, 0xFF, read in memory
// order through memcpy.
TEST(RenderImage, WritesBlueGreenRedThenOpaqueByte) {
  const float pixels[2] = {0.0f, 50.0f};
  DisplaySettings s;
  s.logScale = 0;
  s.displayMax = 100;
  std::uint32_t out[2];
  RenderImage(pixels, 2, 1, s, out);
  unsigned char bytes[8];
  std::memcpy(bytes, out, 8);
  const unsigned char expected[8] = {0, 0, 0, 0xFF, 127, 127, 127, 0xFF};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], expected[i]) << "byte " << i;
}

// 100 pixels at 9, 99 at 11 and a hot pixel at 2000. The expected values leave the hot pixel out:
// the mean is 1989 / 199 = 9.995 and the variance about 1.0, so displayMax is about 12.995 and
// displayMin about 9.695, three and 0.3 standard deviations either side of the mean.
TEST(ComputeDisplayRange, IgnoresHotPixelAndUsesBackgroundSpread) {
  std::vector<float> pixels;
  for (int i = 0; i < 100; ++i) pixels.push_back(9.0f);
  for (int i = 0; i < 99; ++i) pixels.push_back(11.0f);
  pixels.push_back(2000.0f);
  const DisplayRange r = ComputeDisplayRange(pixels.data(), pixels.size());
  const double clippedMean = static_cast<float>(1989.0 / 199.0);
  const double variance =
      (100 * (9 - clippedMean) * (9 - clippedMean) + 99 * (11 - clippedMean) * (11 - clippedMean)) /
      199.0;
  EXPECT_NEAR(r.displayMax, clippedMean + 3 * std::sqrt(variance), 1e-4);
  EXPECT_NEAR(r.displayMin, clippedMean - 0.3 * std::sqrt(variance), 1e-4);
}

// The same mix repeated 4001 times: 800200 pixels, many chunks and a
// partial last one, must give the range of the small image.
TEST(ComputeDisplayRange, BlankPixelsAreLeftOut) {
  std::vector<float> pixels;
  for (int i = 0; i < 400; ++i) pixels.push_back(1000.0f + static_cast<float>(i % 17));
  const DisplayRange clean = ComputeDisplayRange(pixels.data(), pixels.size());
  std::vector<float> blanks = pixels;
  // A NaN inside the data and both infinities at the end must change neither bound, and an image
  // of blanks alone gives 0 and 0, like an empty one.
  blanks.insert(blanks.begin() + 3, std::nanf(""));
  blanks.push_back(INFINITY);
  blanks.push_back(-INFINITY);
  const DisplayRange r = ComputeDisplayRange(blanks.data(), blanks.size());
  EXPECT_EQ(r.displayMin, clean.displayMin);
  EXPECT_EQ(r.displayMax, clean.displayMax);
  const float onlyBlank[2] = {std::nanf(""), INFINITY};
  const DisplayRange none = ComputeDisplayRange(onlyBlank, 2);
  EXPECT_EQ(none.displayMin, 0.0f);
  EXPECT_EQ(none.displayMax, 0.0f);
}

TEST(ComputeDisplayRange, LargeImageGivesTheRangeOfItsRepeatedPattern) {
  std::vector<float> pattern;
  for (int i = 0; i < 100; ++i) pattern.push_back(9.0f);
  for (int i = 0; i < 99; ++i) pattern.push_back(11.0f);
  pattern.push_back(2000.0f);
  std::vector<float> pixels;
  for (int k = 0; k < 4001; ++k) pixels.insert(pixels.end(), pattern.begin(), pattern.end());
  const DisplayRange small = ComputeDisplayRange(pattern.data(), pattern.size());
  const DisplayRange large = ComputeDisplayRange(pixels.data(), pixels.size());
  EXPECT_NEAR(large.displayMax, small.displayMax, 1e-4);
  EXPECT_NEAR(large.displayMin, small.displayMin, 1e-4);
  // and the same result every time
  const DisplayRange again = ComputeDisplayRange(pixels.data(), pixels.size());
  // Exact equality, not a tolerance: a second run over the same pixels must give bit-identical
  // bounds.
  EXPECT_EQ(again.displayMax, large.displayMax);
  EXPECT_EQ(again.displayMin, large.displayMin);
}

// With no spread both bounds equal the value, and GreyLevel with max equal to min then maps that
// value to black, level 0.
TEST(ComputeDisplayRange, EqualPixelsGiveThatValueTwice) {
  std::vector<float> pixels(50, 123.5f);
  const DisplayRange r = ComputeDisplayRange(pixels.data(), pixels.size());
  EXPECT_FLOAT_EQ(r.displayMin, 123.5f);
  EXPECT_FLOAT_EQ(r.displayMax, 123.5f);
  DisplaySettings s;
  s.displayMin = r.displayMin;
  s.displayMax = r.displayMax;
  EXPECT_EQ(GreyLevel(123.5f, s), 0);
}

TEST(ComputeDisplayRange, EmptyImageGivesZeros) {
  const DisplayRange r = ComputeDisplayRange(nullptr, 0);
  EXPECT_EQ(r.displayMin, 0.0f);
  EXPECT_EQ(r.displayMax, 0.0f);
}

// Rows 1 2 3 over 4 5 6 become a 2-wide, 3-high image whose rows are 3 6, 2 5, 1 4: the right
// column becomes the top row.
TEST(ImageGeometry, RotateLeftTurnsCounterClockwise) {
  std::vector<float> p = {1, 2, 3, 4, 5, 6};  // 3 wide, 2 high
  int w = 3, h = 2;
  RotateImageLeft(p, w, h);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(p, (std::vector<float>{3, 6, 2, 5, 1, 4}));
}

TEST(ImageGeometry, TwoRotationsEqualFlipXThenFlipY) {
  std::vector<float> original(4 * 3);
  // i * i + 1 gives 12 distinct values, so any pixel landing in the wrong place breaks the
  // comparison.
  for (std::size_t i = 0; i < original.size(); ++i) original[i] = static_cast<float>(i * i + 1);
  std::vector<float> rotated = original;
  int w = 4, h = 3;
  RotateImageLeft(rotated, w, h);
  RotateImageLeft(rotated, w, h);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 3);
  std::vector<float> flipped = original;
  FlipImageX(flipped.data(), 4, 3);
  FlipImageY(flipped.data(), 4, 3);
  EXPECT_EQ(rotated, flipped);
  EXPECT_NE(rotated, original);
}

TEST(ImageGeometry, FlipsMirrorRowsAndColumns) {
  std::vector<float> p = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // FlipImageX reverses each row, then FlipImageY reverses the order of rows; together they
  // reverse the whole 3 x 3 image.
  FlipImageX(p.data(), 3, 3);
  EXPECT_EQ(p, (std::vector<float>{3, 2, 1, 6, 5, 4, 9, 8, 7}));
  FlipImageY(p.data(), 3, 3);
  EXPECT_EQ(p, (std::vector<float>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST(PixelReadOut, MousePositionToImageColumnAtZoom) {
  struct Case {
    double position, zoom;
    int expected;
  };
  // Each expected column is the position divided by the zoom, truncated: 5 at zoom 2 gives 2.5 and
  // so 2, 2 at 0.25 gives 8, and 11 at 5 gives 2.2 and so 2.
  const Case cases[] = {{0, 2, 0}, {1, 2, 0}, {2, 2, 1}, {5, 2, 2},     {0, 0.5, 0},
                        {3, 0.5, 6}, {7, 1, 7}, {9, 3, 3}, {2, 0.25, 8}, {11, 5, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(MouseToImage(c.position, c.zoom), c.expected) << c.position << " @ " << c.zoom;
  }
}

TEST(PixelReadOut, TextsHaveFixedDecimals) {
  // The read-out always shows four decimals, even for 12.5 and -0.25, while range values show two,
  // rounding 1234.567 to 1234.57.
  EXPECT_EQ(FormatReadOut(3, 14, 12.5f), "XY:(3,14) Val: 12.5000");
  EXPECT_EQ(FormatReadOut(0, 0, -0.25f), "XY:(0,0) Val: -0.2500");
  EXPECT_EQ(FormatRangeValue(1234.567f), "1234.57");
}

TEST(ZoomFactors, FactorIndexOnlyForExactFactors) {
  // Only factors that match an entry exactly get an index; 1.5, and 2.0000001 although close to 2,
  // give -1.
  EXPECT_EQ(ZoomFactorIndex(0.25), 0);
  EXPECT_EQ(ZoomFactorIndex(1.0), 2);
  EXPECT_EQ(ZoomFactorIndex(2.0), 3);
  EXPECT_EQ(ZoomFactorIndex(5.0), 6);
  EXPECT_EQ(ZoomFactorIndex(1.5), -1);
  EXPECT_EQ(ZoomFactorIndex(2.0000001), -1);
}

}  // namespace
}  // namespace vantreel
