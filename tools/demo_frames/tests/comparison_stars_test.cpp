#include "tools/demo_frames/comparison_stars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

TEST(ParseApcRow, ReadsTheTwelveFieldsAndTheDeclinationSign) {
  struct Case {
    const char* line;
    bool ok;
    int variable;
    double ra, dec, mag;
    char flag;
  } cases[] = {
      {"     0   23 11  6.456   53  1 33.050   -2.3    1.1    9.400    0.6  -", true, 0,
       23 + 11 / 60.0 + 6.456 / 3600, 53 + 1 / 60.0 + 33.05 / 3600, 9.4, '-'},
      {"114484   23 11  6.456   53  1 33.050    0.0    0.0    9.400    0.0  c", true, 114484,
       23 + 11 / 60.0 + 6.456 / 3600, 53 + 1 / 60.0 + 33.05 / 3600, 9.4, 'c'},
      {"     0    1  2  3.000  -30 20 15.000    0.0    0.0   10.000    0.0  -", true, 0,
       1 + 2 / 60.0 + 3.0 / 3600, -30.3375, 10.0, '-'},
      {"     0    1  2  3.000   -0 30  0.000    0.0    0.0   10.000    0.0  -", true, 0,
       1 + 2 / 60.0 + 3.0 / 3600, -0.5, 10.0, '-'},
      {"     0    1  2  3.000   10 30  0.000    0.0    0.0   10.000    0.0", false, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    demo::ApcStar s;
    ASSERT_EQ(demo::ParseApcRow(c.line, s), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(s.variable, c.variable);
    EXPECT_NEAR(s.ra, c.ra, 1e-6) << c.line;
    EXPECT_NEAR(s.dec, c.dec, 1e-6) << c.line;
    EXPECT_NEAR(s.mag, c.mag, 1e-9);
    EXPECT_EQ(s.flag, c.flag);
  }
}

demo::ApcStar Star(double ra, double dec, double mag, int variable = 0) {
  demo::ApcStar s;
  s.ra = ra;
  s.dec = dec;
  s.mag = mag;
  s.variable = variable;
  return s;
}

demo::ComparisonRequest Request() {
  demo::ComparisonRequest r;
  r.centreRa = 23.0;
  r.centreDec = 50.0;
  r.count = 4;
  return r;
}

// Each star breaks one rule; only the good ones are chosen.
TEST(ChooseComparisonStars, SkipsStarsThatBreakARule) {
  const double dRa = 0.5 / 15 / std::cos(50 * 0.0174532925);  // 0.5 deg in RA
  std::vector<demo::ApcStar> stars = {
      Star(23.0, 50.0, 8.8),             // 0 good
      Star(23.0, 50.5, 8.8, 114484),     // 1 a GCVS variable
      Star(23.0, 49.5, 7.9),             // 2 too bright
      Star(23.0 + dRa, 50.0, 9.6),       // 3 too faint
      Star(23.0 - dRa, 50.0, 8.9),       // 4 has a neighbour:
      Star(23.0 - dRa, 50.01, 11.0),     // 5 (36" away, also too faint itself)
      Star(23.0, 51.2, 8.8),             // 6 too far from the centre
      Star(23.0 + dRa, 49.6, 9.0),       // 7 good
      Star(23.0 - dRa, 50.6, 8.7),       // 8 a planted variable
      Star(23.0 + dRa, 50.6, 8.5),       // 9 good
  };
  demo::ComparisonRequest r = Request();
  r.avoid = {{23.0 - dRa, 50.6}};
  const std::vector<int> chosen = demo::ChooseComparisonStars(stars, r);
  EXPECT_EQ(chosen, (std::vector<int>{0, 7, 9}));  // nearest to mid-range brightness first
}

// A faint star the catalogue lacks near a candidate disqualifies it too: the
// reducer would hand the comparison star to whichever is detected first.
TEST(ChooseComparisonStars, StarsMissingFromTheCatalogueAlsoSpoilIsolation) {
  std::vector<demo::ApcStar> stars = {Star(23.0, 50.0, 8.8), Star(23.0, 50.5, 8.8)};
  demo::ComparisonRequest r = Request();
  EXPECT_EQ(demo::ChooseComparisonStars(stars, r), (std::vector<int>{0, 1}));
  r.uncatalogued = {{23.0, 50.5 + 100.0 / 3600}};  // 100" north of star 1
  EXPECT_EQ(demo::ChooseComparisonStars(stars, r), (std::vector<int>{0}));
  r.uncatalogued = {{23.0, 50.5 + 130.0 / 3600}};  // beyond the 120" isolation
  EXPECT_EQ(demo::ChooseComparisonStars(stars, r), (std::vector<int>{0, 1}));
}

TEST(ChooseComparisonStars, KeepsChosenStarsApartAndStopsAtTheCount) {
  std::vector<demo::ApcStar> stars = {
      Star(23.0, 50.0, 8.8), Star(23.0, 50.2, 8.8),  // 720" apart: second one too close
      Star(23.0, 50.4, 8.8), Star(23.0, 49.6, 8.8), Star(23.0, 49.2, 8.8),
  };
  demo::ComparisonRequest r = Request();
  r.count = 3;
  EXPECT_EQ(demo::ChooseComparisonStars(stars, r), (std::vector<int>{0, 2, 3}));
  r.spacing = 600;
  r.isolation = 600;
  EXPECT_EQ(demo::ChooseComparisonStars(stars, r), (std::vector<int>{0, 1, 2}));
}

TEST(MarkComparisonStars, FlagsOnlyTheChosenRowsAndKeepsEverythingElse) {
  const std::string header = "RTAND 23h11m12s  53d 2m 0s\r\n";
  const char* rows[] = {
      "     0   23 11  6.456   53  1 33.050   -2.3    1.1    8.800    0.6  -\r\n",
      "     0   23 11  6.456   53 31 33.050   -2.3    1.1    8.800    0.6  -\r\n",
      "     0   23 11  6.456   52 31 33.050   -2.3    1.1    8.800    0.6  -\r\n",
      "     0   23 11  6.456   53 11 33.050   -2.3    1.1   10.400    0.6  -\r\n",
      "     0   23 14  6.456   53  1 33.050   -2.3    1.1    8.900    0.6  -\r\n",
  };
  std::string text = header;
  for (const char* r : rows) text += r;
  const auto path = std::filesystem::temp_directory_path() /
                    ("demo_mark_" + std::to_string(::getpid()) + ".apc");
  std::ofstream(path, std::ios::binary) << text;
  demo::ComparisonRequest r;
  r.centreRa = 23.1866667;
  r.centreDec = 53.0333333;
  r.isolation = 60;
  r.spacing = 600;
  std::vector<demo::ApcStar> chosen;
  std::string error;
  ASSERT_TRUE(demo::MarkComparisonStars(path.string(), r, chosen, error)) << error;
  std::ifstream in(path, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  std::string expected = text;
  // Rows 1, 2, 3 and 5 qualify (row 4 is too faint): their last character
  // before CR LF becomes c.
  for (int row : {0, 1, 2, 4}) {
    const size_t at = expected.find(rows[row]) + std::string(rows[row]).size() - 3;
    expected[at] = 'c';
  }
  EXPECT_EQ(got.str(), expected);
  EXPECT_EQ(chosen.size(), 4u);

  // Too few candidates: an error, and the file is left alone.
  std::ofstream(path, std::ios::binary) << header << rows[3] << rows[0];
  EXPECT_FALSE(demo::MarkComparisonStars(path.string(), r, chosen, error));
  EXPECT_NE(error.find("only 1"), std::string::npos) << error;
  std::filesystem::remove(path);
  EXPECT_FALSE(demo::MarkComparisonStars(path.string(), r, chosen, error));
}

}  // namespace
