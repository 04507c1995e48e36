#include "reducer/reduction/local_sky.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace kestrune {
namespace {

// Image whose pixel value is its element index, so gathered values name
// their pixels.
std::vector<float> IndexImage(int w, int h) {
  std::vector<float> image(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<float>(i);
  return image;
}

std::set<std::pair<int, int>> AsOffsets(const std::vector<float>& values, int w, int cx, int cy) {
  std::set<std::pair<int, int>> offsets;  // (dx, dy)
  for (float v : values) {
    const int index = static_cast<int>(v);
    offsets.insert({index % w - cx, index / w - cy});
  }
  return offsets;
}

TEST(GatherSkyPixels, SmallAnnulusMatchesHandDerivedSet) {
  // inner 1, outer 2: rows +-3 and +-2 give the centre column only, rows +-1
  // the whole chord -2..2, row 0 two segments without the centre.
  const int w = 7, h = 7;
  const auto image = IndexImage(w, h);
  const auto values = GatherSkyPixels(image.data(), w, h, 3.0f, 3.0f, 1.0f, 2.0f);
  const std::set<std::pair<int, int>> expected = {
      {0, -3}, {0, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, -1}, {-2, 0}, {-1, 0},
      {1, 0},  {2, 0},  {-2, 1},  {-1, 1},  {0, 1},  {1, 1},  {2, 1},  {0, 2},  {0, 3}};
  EXPECT_EQ(values.size(), expected.size()) << "no pixel gathered twice";
  EXPECT_EQ(AsOffsets(values, w, 3, 3), expected);
}

TEST(GatherSkyPixels, DefaultAnnulusShape) {
  const int w = 40, h = 40, cx = 20, cy = 20;
  const auto image = IndexImage(w, h);
  const auto values = GatherSkyPixels(image.data(), w, h, cx, cy, 6.0f, 10.0f);
  const auto offsets = AsOffsets(values, w, cx, cy);
  EXPECT_EQ(offsets.size(), values.size());
  for (int dy : {-11, -10, 10, 11}) {
    EXPECT_TRUE(offsets.count({0, dy})) << dy;
    int inRow = 0;
    for (const auto& o : offsets) inRow += o.second == dy;
    EXPECT_EQ(inRow, 1) << "row " << dy << " gives only the centre pixel";
  }
  for (const auto& [dx, dy] : offsets) {
    EXPECT_LE(std::abs(dy), 11);
    if (std::abs(dy) < 6) {
      const int xi = static_cast<int>(std::sqrt(36.0f - dy * dy) + 0.5f);
      EXPECT_GE(std::abs(dx), xi) << "pixel inside the inner circle: " << dx << "," << dy;
    }
    EXPECT_LE(dx * dx + dy * dy, 11 * 11 + 1);
  }
  // Row 7 (not reached by the inner circle) contributes its whole chord.
  const int xo = static_cast<int>(std::sqrt(100.0f - 49.0f) + 0.5f);
  for (int dx = -xo; dx <= xo; ++dx) EXPECT_TRUE(offsets.count({dx, 7})) << dx;
}

TEST(GatherSkyPixels, SkipsPixelsOutsideTheImage) {
  const int w = 12, h = 12;
  const auto image = IndexImage(w, h);
  const auto values = GatherSkyPixels(image.data(), w, h, 1.0f, 1.0f, 2.0f, 4.0f);
  EXPECT_FALSE(values.empty());
  for (float v : values) {
    EXPECT_GE(v, 0.0f);
    EXPECT_LT(v, static_cast<float>(w * h));
  }
}

TEST(LocalSky, ConstantAnnulusGivesItsValue) {
  std::vector<float> image(50 * 50, 321.5f);
  image[25 * 50 + 25] = 60000.0f;  // the star itself is not in the annulus
  EXPECT_FLOAT_EQ(LocalSky(image.data(), 50, 50, 25, 25, 6.0f, 10.0f), 321.5f);
}

// Tiny images in which the whole gathered set is known: a 3 x 3 image with
// inner 0 and outer 1 gathers the 5-pixel cross; a 4 x 2 image centred on
// row 0 gathers 3 + 1 pixels.
TEST(LocalSky, ClippingAndMiddleValueTable) {
  struct Case {
    const char* what;
    int w, h, cx, cy;
    std::vector<std::pair<int, float>> cells;  // element index, value
    float expected;
  };
  const Case cases[] = {
      {"outlier clipped", 3, 3, 1, 1, {{1, 10}, {3, 10}, {4, 10}, {5, 11}, {7, 100}}, 10.0f},
      {"odd count middle", 3, 3, 1, 1, {{1, 14}, {3, 10}, {4, 12}, {5, 13}, {7, 11}}, 12.0f},
      {"even count upper middle", 4, 2, 1, 0, {{0, 16}, {1, 10}, {2, 14}, {5, 12}}, 14.0f},
  };
  for (const Case& c : cases) {
    std::vector<float> image(static_cast<std::size_t>(c.w) * c.h, -1e6f);
    for (const auto& [index, value] : c.cells) image[index] = value;
    const auto gathered = GatherSkyPixels(image.data(), c.w, c.h, c.cx, c.cy, 0.0f, 1.0f);
    ASSERT_EQ(gathered.size(), c.cells.size()) << c.what;
    for (float v : gathered) EXPECT_GT(v, -1e5f) << c.what << ": gathered an unset pixel";
    EXPECT_FLOAT_EQ(LocalSky(image.data(), c.w, c.h, c.cx, c.cy, 0.0f, 1.0f), c.expected) << c.what;
  }
}

TEST(LocalSky, NoUsablePixelGivesZero) {
  std::vector<float> image(20 * 20, 500.0f);
  EXPECT_EQ(LocalSky(image.data(), 20, 20, 200.0f, 200.0f, 6.0f, 10.0f), 0.0f);
  EXPECT_EQ(LocalSky(image.data(), 20, 20, -50.0f, 10.0f, 6.0f, 10.0f), 0.0f);
}

TEST(LocalSky, RobustAgainstAStarInTheAnnulus) {
  std::vector<float> image(60 * 60);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = 1000.0f + static_cast<float>(i % 7);
  // A bright neighbour covering a few annulus pixels.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) image[(30 + dy) * 60 + 38 + dx] = 30000.0f;
  const float sky = LocalSky(image.data(), 60, 60, 30, 30, 6.0f, 10.0f);
  EXPECT_GE(sky, 1000.0f);
  EXPECT_LE(sky, 1006.0f);
}

}  // namespace
}  // namespace kestrune
