#include "reducer/reduction/aperture_flux.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrune {
namespace {

TEST(ApertureFlux, BlockSumsForWholeAndFractionalRadii) {
  std::vector<float> image(21 * 21, 1.0f);
  struct Case {
    float radius;
    float expected;  // inner block + half-weight edges (+ quarter corners unless whole)
  };
  const Case cases[] = {
      {3.0f, 25 + 4 * 5 * 0.5f},              // 7x7, corners left out
      {3.4f, 25 + 4 * 5 * 0.5f + 4 * 0.25f},  // e = 3, not whole: corners at 0.25
      {2.5f, 25 + 4 * 5 * 0.5f + 4 * 0.25f},  // rounds up to e = 3
      {2.0f, 9 + 4 * 3 * 0.5f},
      {1.0f, 1 + 4 * 0.5f},
      {0.4f, 0.25f},  // e = 0, not whole: the centre pixel as its own corner, 0.5 x 0.5
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(ApertureFlux(image.data(), 21, 21, 0.0f, 10, 10, c.radius), c.expected)
        << "radius " << c.radius;
  }
}

TEST(ApertureFlux, SinglePixelWeights) {
  struct Case {
    int dx, dy;
    float radius;
    float weight;
  };
  const Case cases[] = {
      {0, 0, 3.0f, 1.0f},   {2, -1, 3.0f, 1.0f},  {3, 0, 3.0f, 0.5f},  {0, -3, 3.0f, 0.5f},
      {3, 3, 3.0f, 0.0f},   {-3, 3, 3.0f, 0.0f},  {3, -3, 3.4f, 0.25f}, {-3, -3, 3.4f, 0.25f},
      {4, 0, 3.0f, 0.0f},   {3, 2, 3.0f, 0.5f},   {2, 3, 3.0f, 0.5f},
  };
  for (const Case& c : cases) {
    std::vector<float> image(21 * 21, 0.0f);
    image[(10 + c.dy) * 21 + 10 + c.dx] = 8.0f;
    EXPECT_FLOAT_EQ(ApertureFlux(image.data(), 21, 21, 0.0f, 10, 10, c.radius), 8.0f * c.weight)
        << c.dx << "," << c.dy << " r=" << c.radius;
  }
}

TEST(ApertureFlux, SubtractsTheSkyPerWeightedPixel) {
  std::vector<float> image(21 * 21, 105.0f);
  EXPECT_FLOAT_EQ(ApertureFlux(image.data(), 21, 21, 100.0f, 10, 10, 3.0f), 5.0f * 35.0f);
  EXPECT_FLOAT_EQ(ApertureFlux(image.data(), 21, 21, 105.0f, 10, 10, 3.0f), 0.0f);
}

TEST(ApertureFlux, RowsOutsideTheImageAreSkippedButKeepTheirCornerNumbers) {
  // Centre on row 0: rows -3..-1 lie outside; row 3 is a corner row, so its
  // two outermost pixels are still left out.
  std::vector<float> image(20 * 20, 1.0f);
  const float rowSum = 0.5f + 5.0f + 0.5f;
  EXPECT_FLOAT_EQ(ApertureFlux(image.data(), 20, 20, 0.0f, 5, 0, 3.0f), 3 * rowSum + 0.5f * 5.0f);
}

TEST(ApertureRadius, AutoFromFwhmOrFixed) {
  PhotometrySettings settings;
  RunOptions options;
  EXPECT_EQ(ApertureRadius(settings, options, 2.0f), 4.0f);  // ceil(3.6)
  EXPECT_EQ(ApertureRadius(settings, options, 2.6f), 5.0f);  // ceil(4.68)
  settings.apertureFactor = 2.0f;
  EXPECT_EQ(ApertureRadius(settings, options, 2.0f), 3.0f);  // ceil(2.4)
  options.autoAperture = 0;
  settings.fixedAperture = 3.4f;
  EXPECT_EQ(ApertureRadius(settings, options, 2.0f), 3.4f);
}

}  // namespace
}  // namespace kestrune
