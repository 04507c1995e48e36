/*
 * Tests the text exports of a database: the star list, the photometry rows, the multicolour table
 * built from the grid, and single light curves with plain or heliocentric times. A shared fixture
 * builds three stars, one of them hidden by the two-point minimum, sets a 0.5 offset that every
 * exported magnitude carries, and runs the star statistics the exports read. Each export writes
 * one CRLF-terminated file named after the field or the star and confirms it with a message; a
 * failed open reports an I/O error instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "common/text_format.h"
#include "database/core/exports.h"
#include "database/core/star_statistics.h"
#include "database/tests/test_support.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::MakeDatabase;
using testing::ReadText;
using testing::RecordingSink;
using testing::TempFolder;

class MorvaneExports : public ::testing::Test {
 protected:
  void SetUp() override {
    // Index order differs from ra order; star 2 is hidden.
    db = MakeDatabase("V_EXP", {3000.0, 3000.123456, 3001.0, 3001.5, 3002.0},
                      {
                          {5.5, -0.25, {{1, 10.0f}, {3, 10.5f}}, 1},
                          {1.25, 20.5, {{0, 12.0f}, {1, 12.5f}, {2, 12.25f}, {4, 12.25f}}},
                          {3.0, 3.0, {{0, 9.0f}}},
                      },
                      0.015f);
    settings.minDataPoints = 2;
    settings.magnitudeOffset = 0.5f;
    settings.exportHjd = false;
    // The exports read the means and sigmas that this analysis stores in the stars.
    AnalyseStars(db, settings.minDataPoints, sink);
  }
  TempFolder dir;
  PhotometryDatabase db;
  DatabaseSettings settings;
  RecordingSink sink;
};

TEST_F(MorvaneExports, StarList) {
  ASSERT_TRUE(ExportStarList(db, settings, dir.path(), sink));
  fs::path path = dir / "V_EXP-list.dat";
  EXPECT_EQ(ReadText(path),
            "053000-001500 10.750  0.354   2  5.500000  -0.25000 3000.92 V_EXP\r\n"
            "011500+203000 12.750  0.204   4  1.250000  20.50000 3000.92 V_EXP\r\n");
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].caption, "Message");
  EXPECT_EQ(sink.messages[0].text, "List of Stars exported to file:\n'" + path.string() + "'.");
}

TEST_F(MorvaneExports, PhtRows) {
  ASSERT_TRUE(ExportPhtRows(db, settings, dir.path(), sink));
  EXPECT_EQ(ReadText(dir / "V_EXP-list.pht"),
            "    5.500000    -0.250000    10.7500     0.3536 1. 1. 1. \r\n"
            "    1.250000    20.500000    12.7500     0.2041 1. 1. 1. \r\n");
}

TEST_F(MorvaneExports, MulticolorUsesTheGridRows) {
  DatabaseGridModel grid(db, settings, sink);
  ASSERT_TRUE(ExportMulticolor(grid, db.fieldName, dir.path(), sink));
  // Here the rows come in grid order, which puts the star at RA 1.25 first, and each value
  // includes the 0.5 offset.
  EXPECT_EQ(ReadText(dir / "V_EXP-MULTI.dat"),
            "1) 011500+203000 12.5000 13.0000 12.7500\r\n"
            "2) 053000-001500  10.5000 \r\n");
  EXPECT_TRUE(sink.HasMessage("Message", "V_EXP-MULTI.dat"));
}

TEST_F(MorvaneExports, LightCurveOfASelectedRow) {
  // The grid is built first so that the rows the export looks up exist.
  DatabaseGridModel grid(db, settings, sink);
  ASSERT_TRUE(ExportLightCurveOfRow(db, 2, settings, dir.path(), sink));
  fs::path path = dir / "053000-001500-V.dat";
  EXPECT_EQ(ReadText(path),
            "2453000.123456\t   10.500000\t    0.015000\r\n"
            "2453001.500000\t   11.000000\t    0.015000\r\n");
  EXPECT_TRUE(sink.HasMessage("Message", "The selected light curve printed to file:\n'" + path.string() + "'."));
  // The header row and rows without a star write nothing and say nothing.
  size_t before = sink.messages.size();
  EXPECT_FALSE(ExportLightCurveOfRow(db, 0, settings, dir.path(), sink));
  EXPECT_FALSE(ExportLightCurveOfRow(db, 3, settings, dir.path(), sink));
  EXPECT_EQ(sink.messages.size(), before);
}

TEST_F(MorvaneExports, LightCurveWithHeliocentricTimes) {
  settings.exportHjd = true;
  ASSERT_TRUE(ExportLightCurve(db, 1, settings, dir.path(), sink));
  std::string text = ReadText(dir / "011500+203000-V.dat");
  // Star 1 has four points, so four lines.
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
  const double jds[] = {2453000.0, 2453000.123456, 2453001.0, 2453002.0};
  size_t pos = 0;
  for (double jd : jds) {
    double hjd = std::stod(text.substr(pos, 14));
    EXPECT_NE(hjd, jd);
    // Each correction must change the time and stay within about 0.0058 days.
    EXPECT_LT(std::fabs(hjd - jd), 0.0058);  // at most about 8.3 light-minutes
    EXPECT_EQ(text[pos + 14], '\t');
    pos = text.find('\n', pos) + 1;
  }
}

// A damaged database may hold observation times that are no dates; the
// light curve is still written (the epoch of such a time is not a number,
// where it once went through an undefined int conversion), and the good
// times keep their heliocentric correction.
TEST_F(MorvaneExports, LightCurveSurvivesTimesThatAreNoDates) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  PhotometryDatabase damaged =
      MakeDatabase("V_EXP", {3000.0, nan, 1e300, -1e300}, {{1.25, 20.5, {{0, 12.0f}, {1, 12.5f}, {2, 12.25f}, {3, 12.0f}}}},
                   0.015f);
  settings.exportHjd = true;
  ASSERT_TRUE(ExportLightCurve(damaged, 0, settings, dir.path(), sink));
  const std::string text = ReadText(dir / "011500+203000-V.dat");
  // All four lines are written, including those for the NaN and ±1e300 times.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
  const std::optional<double> hjd = tellwyn::ParseDoublePrefix(text);
  ASSERT_TRUE(hjd.has_value());
  // The first time is a real date and must still receive a heliocentric correction.
  EXPECT_LT(std::fabs(*hjd - 2453000.0), 0.0058);
}

TEST_F(MorvaneExports, NoShownStarGivesEmptyConfirmedFiles) {
  // No star has ten points, so nothing is shown; both files are still created empty and both
  // exports confirm.
  settings.minDataPoints = 10;
  ASSERT_TRUE(ExportStarList(db, settings, dir.path(), sink));
  ASSERT_TRUE(ExportPhtRows(db, settings, dir.path(), sink));
  EXPECT_EQ(ReadText(dir / "V_EXP-list.dat"), "");
  EXPECT_EQ(ReadText(dir / "V_EXP-list.pht"), "");
  EXPECT_EQ(sink.messages.size(), 2u);
}

TEST_F(MorvaneExports, UnwritableTargetReportsAndConfirmsNothing) {
  fs::path missing = dir / "no-such-folder";
  EXPECT_FALSE(ExportStarList(db, settings, missing, sink));
  EXPECT_FALSE(ExportLightCurve(db, 0, settings, missing, sink));
  ASSERT_EQ(sink.messages.size(), 2u);
  EXPECT_EQ(sink.messages[0].caption, "I/O Error!");
  EXPECT_EQ(sink.messages[0].text, "Could not open file!");
  // The light-curve failure names the file it tried to open; the star-list failure does not.
  EXPECT_EQ(sink.messages[1].text, "Could not open file: " + (missing / "053000-001500-V.dat").string());
}

}  // namespace
}  // namespace morvane
