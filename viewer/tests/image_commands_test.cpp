// Calibration, pixel arithmetic, binning, convolution and the PSF file.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "viewer/core/calibration.h"
#include "viewer/core/convolution.h"
#include "viewer/core/pixel_operations.h"

namespace vantreel {
namespace {

// The cases show that ImageMedian takes the element at index n/2 of the sorted values, so an even
// count gives the upper of the two middle ones. {1, 2, 3, 4} gives 3. {2, 2, 9, -1, 2, 8} sorts to
// -1 2 2 2 8 9, and index 3 is a 2. With NaN sorted last, {NaN, 1, 2} gives 2, and an empty vector
// gives 0.
TEST(Calibration, MedianIsTheUpperMiddleValue) {
  struct Case {
    std::vector<float> pixels;
    float median;
  };
  const Case cases[] = {{{1, 2, 3, 4}, 3},
                        {{4, 3, 2, 1}, 3},
                        {{5}, 5},
                        {{7, 1, 3}, 3},
                        {{2, 2, 9, -1, 2, 8}, 2},
                        {{NAN, 1, 2}, 2}};  // NaN ranks above every number
  for (const Case& c : cases) EXPECT_EQ(ImageMedian(c.pixels), c.median);
  EXPECT_EQ(ImageMedian({}), 0.0f);
}

// With a dark of 10 and the flat {1, 1, 2, 1}, each pixel becomes (raw - 10) / flat: 7 gives -3,
// 70010 gives 70000 and 30 gives 20 / 2 = 10. AutoCalibrate then holds the results to 0..65535 and
// turns NaN into 0. CalibrateWithoutLimits keeps -3 and 70000 as they are.
TEST(Calibration, AutoCalibrateLimitsAndApplyToAllDoesNot) {
  MasterFrames masters;
  MakeMasterDark({10, 10, 10, 10}, 2, 2, masters);
  MakeMasterFlat({1, 0, 2, NAN}, 2, 2, masters);
  EXPECT_EQ(masters.flat.pixels, (std::vector<float>{1, 1, 2, 1}));  // 0 and NaN become 1
  const std::vector<float> raw = {7, 70010, 30, NAN};
  std::vector<float> limited = raw;
  ASSERT_EQ(AutoCalibrate(limited, 2, 2, masters), CalibrationStatus::Ok);
  EXPECT_EQ(limited, (std::vector<float>{0, 65535, 10, 0}));
  std::vector<float> unlimited = raw;
  ASSERT_EQ(CalibrateWithoutLimits(unlimited, 2, 2, masters), CalibrationStatus::Ok);
  EXPECT_EQ(unlimited[0], -3.0f);
  EXPECT_EQ(unlimited[1], 70000.0f);
  EXPECT_EQ(unlimited[2], 10.0f);

  // SubtractDark followed by ApplyFlat gives the same unlimited values as CalibrateWithoutLimits,
  // so neither single step clamps.
  std::vector<float> single = raw;
  ASSERT_EQ(SubtractDark(single, 2, 2, masters), CalibrationStatus::Ok);
  EXPECT_EQ(single[1], 70000.0f);
  ASSERT_EQ(ApplyFlat(single, 2, 2, masters), CalibrationStatus::Ok);
  EXPECT_EQ(single[2], 10.0f);
}

// Every refusal leaves the image untouched, which the comparison with before checks after all the
// calls. Masters are matched by width and height, not by pixel count: a 2x3 flat has the six
// values of the 3x2 image and is still refused.
TEST(Calibration, MastersOfAnotherSizeOrMissingAreRefused) {
  MasterFrames masters;
  std::vector<float> image = {1, 2, 3, 4, 5, 6};
  const std::vector<float> before = image;
  EXPECT_EQ(SubtractDark(image, 3, 2, masters), CalibrationStatus::NoDark);
  EXPECT_EQ(AutoCalibrate(image, 3, 2, masters), CalibrationStatus::NoDark);
  MakeMasterDark({1, 1, 1, 1}, 2, 2, masters);
  EXPECT_EQ(ApplyFlat(image, 3, 2, masters), CalibrationStatus::NoFlat);
  MakeMasterFlat({1, 1, 1, 1, 1, 1}, 2, 3, masters);  // as many values, other shape
  EXPECT_EQ(SubtractDark(image, 3, 2, masters), CalibrationStatus::DarkSizeDiffers);
  EXPECT_EQ(ApplyFlat(image, 3, 2, masters), CalibrationStatus::FlatSizeDiffers);
  // Both masters have the wrong size here, and the dark's status is the one reported.
  EXPECT_EQ(CalibrateWithoutLimits(image, 3, 2, masters), CalibrationStatus::DarkSizeDiffers);
  EXPECT_EQ(image, before);
  // The message names the master's own size, here 2x2.
  EXPECT_NE(CalibrationMessage(CalibrationStatus::DarkSizeDiffers, masters).find("2x2"),
            std::string::npos);
}

// NormalizeImage scales by 10000 over the median, here 10000 / 2500 = 4. The values 0 and -3 both
// come out as 4, which is what a pixel of 1 would give.
TEST(Calibration, NormalizeAndScaleFlatField) {
  std::vector<float> flat = {2500, 2500, 1000, 5000, 0, -3, 2500};  // median 2500
  ASSERT_EQ(NormalizeImage(flat), CalibrationStatus::Ok);
  EXPECT_EQ(flat, (std::vector<float>{10000, 10000, 4000, 20000, 4, 4, 10000}));

  // This median is 0 (sorted -1 0 0 5, index 2), so normalising is refused and the pixels keep
  // their values.
  std::vector<float> dark = {0, -1, 0, 5};
  EXPECT_EQ(NormalizeImage(dark), CalibrationStatus::MedianNotPositive);
  EXPECT_EQ(dark, (std::vector<float>{0, -1, 0, 5}));

  // ScaleFlatField stretches each value's distance from 1. A factor of 1 doubles it (1.1 to 1.2,
  // 0.9 to 0.8), and -0.5 then halves it (1.2 back to 1.1). A factor of 0 is refused and the data
  // stay unchanged.
  std::vector<float> ones = {1.1f, 0.9f, 1.0f};
  EXPECT_FALSE(ScaleFlatField(ones, 0));
  EXPECT_EQ(ones, (std::vector<float>{1.1f, 0.9f, 1.0f}));
  ASSERT_TRUE(ScaleFlatField(ones, 1));
  EXPECT_NEAR(ones[0], 1.2f, 1e-6);
  EXPECT_NEAR(ones[1], 0.8f, 1e-6);
  ASSERT_TRUE(ScaleFlatField(ones, -0.5f));
  EXPECT_NEAR(ones[0], 1.1f, 1e-6);
}

// Dividing by 0 is refused and the pixels stay as they were. After / 2 and + 1.5 the row is {6.5,
// -0.5, 1.525, NaN, 51.5}; RemoveSmallAndNegative then sets -0.5 and NaN to 1 but keeps 1.525.
TEST(PixelOperations, ArithmeticLogAndSmallValues) {
  std::vector<float> p = {10, -4, 0.05f, NAN, 100};
  EXPECT_FALSE(DividePixels(p, 0));
  EXPECT_EQ(p[0], 10.0f);
  ASSERT_TRUE(DividePixels(p, 2));
  EXPECT_EQ(p[0], 5.0f);
  AddToPixels(p, 1.5f);
  EXPECT_EQ(p[1], -0.5f);
  RemoveSmallAndNegative(p);
  EXPECT_EQ(p, (std::vector<float>{6.5f, 1, 1.525f, 1, 51.5f}));
  // 100 becomes 20000, which is its log10 (2) times 10000, and 1 becomes 0.
  std::vector<float> logs = {100, 1, 0, -5, NAN};
  Log10Pixels(logs);
  EXPECT_EQ(logs, (std::vector<float>{20000, 0, 0, 0, 0}));  // no logarithm: 0
}

// Binning halves each dimension and rounds down, so 5x3 becomes 2x1. The fifth column and the
// third row are dropped, and each output pixel is the mean of its 2x2 block.
TEST(PixelOperations, BinningDropsTheOddColumnAndRow) {
  std::vector<float> p(15);
  std::iota(p.begin(), p.end(), 0.0f);  // 5 x 3, value = y * 5 + x
  int w = 5, h = 3;
  BinImage2x2(p, w, h);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(p, (std::vector<float>{3, 5}));  // (0+1+5+6)/4, (2+3+7+8)/4
}

// ExchangeAxes transposes in place and swaps w and h, so the value 10 y + x stored at (x, y) ends
// up at (y, x).
TEST(PixelOperations, ExchangeAxesOfThreeByTwo) {
  std::vector<float> p = {0, 1, 2, 10, 11, 12};  // (x, y) holds 10 y + x
  int w = 3, h = 2;
  ExchangeAxes(p, w, h);
  ASSERT_EQ(w, 2);
  ASSERT_EQ(h, 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) EXPECT_EQ(p[y * w + x], 10 * x + y) << x << "," << y;
  }
}

// The sum as the convolution defines it, straight from its formula.
std::vector<float> ConvolveByDefinition(const std::vector<float>& src, const std::vector<float>& kernel,
                                        int w, int h, int half) {
  // n is the kernel side: a half of 2 gives a 5x5 kernel of 25 weights.
  const int n = 2 * half + 1;
  std::vector<float> out(src.size(), 0.0f);
  // q runs over one linear range, from row half, column half to row h - half - 1, column w - half
  // - 1. The first and last half rows stay 0, but pixels near the left and right edges are
  // included, and their window reaches into the neighbouring row. For w = 9, h = 7 and half = 2
  // the range is 20 to 42.
  for (long q = static_cast<long>(half) * w + half; q <= static_cast<long>(h - half) * w - half - 1; ++q) {
    float s = 0.0f;
    int k = 0;
    for (int i = -half; i <= half; ++i) {
      // The kernel is read back to front (index n*n - 1 - k), which turns it by 180 degrees and
      // makes this a convolution rather than a correlation.
      for (int j = -half; j <= half; ++j, ++k) s += kernel[n * n - 1 - k] * src[q + i * w + j];
    }
    out[q] = s;
  }
  return out;
}

// An identity kernel, with 1 at centre index 12 of 25, reproduces the source over the computed
// range and leaves every other pixel at 0.
TEST(Convolution, IdentityKeepsTheInsideAndZeroesTheBorder) {
  const int w = 9, h = 7;
  std::vector<float> src(w * h);
  std::iota(src.begin(), src.end(), 1.0f);
  std::vector<float> identity(25, 0.0f);
  identity[12] = 1.0f;
  const auto out = ConvolveImage(src, identity, w, h, false, 2);
  for (int q = 0; q < w * h; ++q) {
    // This is the same range as ConvolveByDefinition: for 9x7 and half 2, indices 20 through 42.
    const bool computed = q >= 2 * w + 2 && q <= (h - 2) * w - 3;
    EXPECT_EQ(out[q], computed ? src[q] : 0.0f) << q;
  }
  // positions near the side edges are computed too (their window wraps rows)
  EXPECT_EQ(out[3 * w + 0], src[3 * w + 0]);
}

TEST(Convolution, KernelIsTurnedAndMatchesTheDefinitionAtAnyThreadCount) {
  std::vector<float> kernel(9, 0.0f);
  kernel[0] = 1.0f;  // top-left entry weighs the pixel below and to the right
  const int w = 5, h = 5;
  std::vector<float> src(w * h);
  std::iota(src.begin(), src.end(), 0.0f);
  // Because the kernel is turned, its first weight lands on offset (+1, +1). So out at (1, 1)
  // equals src at (2, 2), index 12.
  const auto out = ConvolveImage(src, kernel, w, h, false, 1);
  EXPECT_EQ(out[1 * w + 1], src[2 * w + 2]);

  // a large image, shared out among threads, equals the formula bit for bit
  const int W = 300, H = 200;
  std::vector<float> big(W * H);
  for (int i = 0; i < W * H; ++i) big[i] = std::sin(0.37f * i) * 1000.0f;
  for (int half : {2, 3}) {
    std::vector<float> k((2 * half + 1) * (2 * half + 1));
    for (std::size_t i = 0; i < k.size(); ++i) k[i] = std::cos(1.3f * i);
    // EXPECT_EQ on the vectors demands exact float equality. ConvolveImage must therefore add each
    // window's products in the same order as the reference loop, for both half 2 and half 3.
    EXPECT_EQ(ConvolveImage(big, k, W, H, false, half), ConvolveByDefinition(big, k, W, H, half));
  }
  const auto& kernel1 = BuiltInKernel(0);
  // The true argument removes negatives, so even with built-in kernel 0 the smallest output must
  // be at least 0.
  const auto positive = ConvolveImage(big, std::vector<float>(kernel1.begin(), kernel1.end()), W, H, true, 2);
  EXPECT_GE(*std::min_element(positive.begin(), positive.end()), 0.0f);
}

// Built-in kernels 0 and 2 sum to about 0 and kernel 1 to about -0.18. The centre weight of kernel
// 1 is exactly 0.6.
TEST(Convolution, BuiltInKernelSums) {
  auto sum = [](int i) {
    const auto& k = BuiltInKernel(i);
    return std::accumulate(k.begin(), k.end(), 0.0);
  };
  EXPECT_NEAR(sum(0), 0.0, 0.01);
  EXPECT_NEAR(sum(1), -0.18, 0.01);
  EXPECT_NEAR(sum(2), 0.0, 0.01);
  EXPECT_EQ(BuiltInKernel(1)[12], 0.6f);
}

// On a background of 100 with 1100 at (5, 5) and radius 2, the 5x5 box holds 24 × 100 + 1100 =
// 3500, a mean of 140.
TEST(PsfFile, RadiusTwoWritesThirtyOneLinesWeightsSummingToZero) {
  const int w = 10, h = 10;
  std::vector<float> p(w * h, 100.0f);
  p[5 * w + 5] = 1100.0f;
  ASSERT_TRUE(PsfBoxInside(w, h, 5, 5, 2));
  const std::string text = FormatPsfFile(p, w, 5, 5, 2);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  // The 31 lines are the side line and then five rows of five weight lines, each row closed by a
  // blank line (1 + 5 × 6).
  ASSERT_EQ(lines.size(), 31u);
  // The side, 5, is written right-aligned with six decimals. The first weight line starts with 3
  // 3, which is (5 - 2, 5 - 2).
  EXPECT_EQ(lines[0], "       5.000000");
  EXPECT_EQ(lines[1].substr(0, 4), "3 3 ");
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[30], "");
  const PsfKernel psf = ParsePsfFile(text);
  ASSERT_EQ(psf.status, PsfReadStatus::Ok);
  EXPECT_EQ(psf.half, 2);
  ASSERT_EQ(psf.kernel.size(), 25u);
  // The 24 background weights are (100 - 140) / 3500 each, so together they cancel the centre
  // weight to a sum of 0.
  EXPECT_NEAR(std::accumulate(psf.kernel.begin(), psf.kernel.end(), 0.0), 0.0, 1e-5);
  EXPECT_NEAR(psf.kernel[12], 960.0 / 3500.0, 1e-6);  // (1100 - 140) / 3500
}

// On a 10x10 image the box from x - r to x + r and from y - r to y + r must stay within 0..9. (2,
// 2, 2) and (7, 7, 2) just fit, (1, 5, 2) reaches -1, (8, 5, 2) reaches 10, and a negative radius
// is refused.
TEST(PsfFile, BoxOutsideTheImageInXOrY) {
  struct Case {
    int x, y, r;
    bool inside;
  };
  const Case cases[] = {{2, 2, 2, true}, {7, 7, 2, true}, {1, 5, 2, false}, {8, 5, 2, false},
                        {5, 1, 2, false}, {5, 8, 2, false}, {5, 5, -1, false}};
  for (const Case& c : cases) EXPECT_EQ(PsfBoxInside(10, 10, c.x, c.y, c.r), c.inside) << c.x << c.y;
}

// Each weight line holds two numbers and then the weight. A side of 4 is read as half 1, so only
// the first nine of the sixteen weights form the 3x3 kernel.
TEST(PsfFile, EvenSideTooManyWeightsAndEarlyEnd) {
  std::string even = "4\n";
  for (int i = 0; i < 16; ++i) even += "0 0 " + std::to_string(i + 1) + "\n";
  const PsfKernel psf = ParsePsfFile(even);
  ASSERT_EQ(psf.status, PsfReadStatus::Ok);
  EXPECT_EQ(psf.half, 1);
  EXPECT_EQ(psf.kernel, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

  // Side 65 is refused as too many weights even though only one weight follows. Side 64 with 4096
  // weights is accepted.
  EXPECT_EQ(ParsePsfFile("65\n0 0 1\n").status, PsfReadStatus::TooManyWeights);
  // Side 3 needs nine weights. Two complete lines and a cut-off third give EndsEarly, and the
  // message counts the complete ones as 2 of 9.
  const PsfKernel early = ParsePsfFile("3\n0 0 1\n0 0 2\n0 0");
  EXPECT_EQ(early.status, PsfReadStatus::EndsEarly);
  EXPECT_NE(PsfReadMessage(early, "psf.dat").find("2 of 9"), std::string::npos);
  // Empty text, or a first token that is not a number, gives NoSide.
  EXPECT_EQ(ParsePsfFile("").status, PsfReadStatus::NoSide);
  EXPECT_EQ(ParsePsfFile("x 1 2 3").status, PsfReadStatus::NoSide);
  std::string max = "64\n";
  for (int i = 0; i < 4096; ++i) max += "0 0 0.5\n";
  EXPECT_EQ(ParsePsfFile(max).status, PsfReadStatus::Ok);
}

}  // namespace
}  // namespace vantreel
