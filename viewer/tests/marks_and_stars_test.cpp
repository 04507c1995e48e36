// Slice files, artificial stars and their log, XY DAT pairs, offset cards.
#include "viewer/core/marks_and_stars.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "common/text_format.h"

namespace vantreel {
namespace {

TEST(Slices, LinesOfARowAndAColumn) {
  // Row-major 3 x 2 layout: pixel (x, y) is p[y * 3 + x].
  const std::vector<float> p = {1.5f, -2, 3, 4, 5, 6.25f};  // 3 x 2
  // A slice line has the index in 4 columns and the value in 16 with six decimals; a row or column
  // outside the image (row 2 or -1, column 3) gives an empty string.
  EXPECT_EQ(FormatRowSlice(p, 3, 2, 0),
            "   0        1.500000\n   1       -2.000000\n   2        3.000000\n");
  // Column 2 steps by the width: p[2] = 3, then p[5] = 6.25.
  EXPECT_EQ(FormatColumnSlice(p, 3, 2, 2), "   0        3.000000\n   1        6.250000\n");
  EXPECT_EQ(FormatRowSlice(p, 3, 2, 2), "");
  EXPECT_EQ(FormatRowSlice(p, 3, 2, -1), "");
  EXPECT_EQ(FormatColumnSlice(p, 3, 2, 3), "");
  // FirstWord skips leading blanks and stops at the next blank; all blanks give an empty word.
  EXPECT_EQ(FirstWord("  slice.dat  other"), "slice.dat");
  EXPECT_EQ(FirstWord("   "), "");
}

TEST(Slices, WrittenWithAPointUnderADecimalCommaLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous ? previous : "C";
  // LC_NUMERIC is saved and restored around the call, before the check, so later tests run under
  // the earlier locale; without an installed de_DE locale the test is skipped.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale";
  const std::string text = FormatRowSlice({2.5f}, 1, 1, 0);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(text, "   0        2.500000\n");
}

// Box sizes of 0 mean no random numbers are drawn, and both stars land on (20, 15), their peaks
// adding to 10000.
TEST(ArtificialStars, EmptyBoxPutsEveryStarOnTheCentre) {
  const int w = 40, h = 30;
  std::vector<float> p(w * h, 0.0f);
  ArtificialStars stars;
  stars.count = 2;
  stars.fwhm = 3;
  stars.peak = 5000;
  stars.boxWidth = stars.boxHeight = 0;
  stars.centreX = 20;
  stars.centreY = 15;
  int calls = 0;
  const std::string log = AddArtificialStars(p, w, h, stars, [&] { return ++calls * 7; });
  EXPECT_EQ(calls, 0);  // no box, no random numbers
  EXPECT_EQ(p[15 * w + 20], 10000.0f);
  EXPECT_NEAR(p[15 * w + 21], 2 * 5000 * std::exp(-std::pow(1.6617 / 3, 2)), 0.01);
  // both log lines name the centre; the flux is that of the whole profile
  double flux = 0;
  // The flux sums one star's profile over the 25 x 25 square, i and j from -12 to 12; the
  // magnitude is -2.5 log10(flux / 600), one line per star.
  for (int i = -12; i <= 12; ++i) {
    for (int j = -12; j <= 12; ++j) flux += 5000 * std::exp(-std::pow(1.6617 * std::hypot(i, j) / 3, 2));
  }
  const std::string line = tellwyn::FormatC("20 15 %6.2f\n", -2.5 * std::log10(flux / 600));
  EXPECT_EQ(log, line + line);
  // the profile is 25 x 25 (R = 12): row 15 + 12 is touched, 15 + 13 not
  EXPECT_GT(p[27 * w + 20], 0.0f);
  EXPECT_EQ(p[28 * w + 20], 0.0f);
  EXPECT_EQ(StarProfileRadius(3), 12);
  EXPECT_EQ(StarProfileRadius(2), 8);
}

// 59000 plus a peak of 5000 is capped at 60000; profile pixels outside the image are left out, and
// p[1] gets a single star's value.
TEST(ArtificialStars, CapAndPixelsOutsideTheImage) {
  const int w = 10, h = 10;
  std::vector<float> p(w * h, 0.0f);
  p[0] = 59000;
  ArtificialStars stars;
  stars.count = 1;
  stars.fwhm = 3;
  stars.peak = 5000;
  stars.boxWidth = stars.boxHeight = 0;
  stars.centreX = stars.centreY = 0;  // most of the profile lies outside
  const std::string log = AddArtificialStars(p, w, h, stars, [] { return 0; });
  EXPECT_EQ(p[0], 60000.0f);
  EXPECT_NEAR(p[1], 5000 * std::exp(-std::pow(1.6617 / 3, 2)), 0.01);
  EXPECT_EQ(log.substr(0, 4), "0 0 ");

  // box offsets come from the random numbers: ox then oy
  std::vector<float> q(100 * 100, 0.0f);
  stars.boxWidth = 10;
  stars.boxHeight = 20;
  stars.centreX = stars.centreY = 50;
  std::vector<int> numbers = {13, 27};
  std::size_t next = 0;
  const std::string placed = AddArtificialStars(q, 100, 100, stars, [&] { return numbers[next++]; });
  EXPECT_EQ(placed.substr(0, 6), "48 47 ");  // 13 % 10 + 50 - 5, 27 % 20 + 50 - 10
}

TEST(MarkPoints, PairsUntilTheFirstUnreadable) {
  // Numbers are read in pairs across line breaks, so "13.5" and "14" make one point; reading stops
  // at "x", so 20 and everything after it are dropped.
  const auto points = ReadMarkPoints("  11 12\n13.5\n14\n  20 x 30 40\n");
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].x, 11);
  EXPECT_EQ(points[0].y, 12);
  EXPECT_EQ(points[1].x, 13.5);
  EXPECT_EQ(points[1].y, 14);
  EXPECT_TRUE(ReadMarkPoints("").empty());
}

TEST(MarkPoints, OffsetCards) {
  // The value ends at character 30 and has one decimal.
  EXPECT_EQ(DeltaXCard(3), "DELTA_X =                  3.0");
  EXPECT_EQ(DeltaYCard(-2), "DELTA_Y =                 -2.0");
}

}  // namespace
}  // namespace vantreel
