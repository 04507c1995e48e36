/*
 * Tests the chart pictures drawn from a database: the field map of star positions, the variability
 * diagram of sigma against mean magnitude, their axis ranges, and the readout texts. Both pictures
 * hold one mark per shown star, a mark kind chosen from its brightness or fixed, red for
 * variables, and x and y ranges that AutoRange widens by 2 % of the extent and then extends at the
 * left end by 45 %. The field map takes its statistics from AnalyseStars, and reverses the RA axis
 * so RA grows leftwards.
 */
#include <gtest/gtest.h>

#include "database/core/field_charts.h"
#include "database/core/star_statistics.h"
#include "database/tests/test_support.h"

namespace morvane {
namespace {

using testing::MakeDatabase;
using testing::RecordingSink;
using testing::StarFixture;

TEST(MorvaneFieldCharts, MarkKindsByBrightness) {
  struct Case {
    float mag;
    bool variable;
    MarkKind kind;
  };
  // Brightest 10, faintest 15: step 1.
  for (const Case& c : {Case{10, false, MarkKind::Disc7}, Case{11, false, MarkKind::Disc5},
                        Case{12, false, MarkKind::Disc4}, Case{13, false, MarkKind::Diamond},
                        Case{14, false, MarkKind::Pixel}, Case{15, false, MarkKind::Pixel},
                        Case{14.9f, true, MarkKind::Disc4}, Case{10.5f, true, MarkKind::Disc7},
                        Case{11.5f, true, MarkKind::Disc5}}) {
    SCOPED_TRACE(c.mag);
    EXPECT_EQ(FieldMapMarkKind(c.mag, 10.0f, 1.0f, c.variable), c.kind);
  }
  // One mean magnitude for all: step 0.
  EXPECT_EQ(FieldMapMarkKind(12.0f, 12.0f, 0.0f, false), MarkKind::Pixel);
  EXPECT_EQ(FieldMapMarkKind(12.0f, 12.0f, 0.0f, true), MarkKind::Disc4);
}

// Six shown stars with means 10..15 between RA 5.0 and 5.5 h, and a
// variable at 14.9.
PhotometryDatabase SevenStars() {
  std::vector<StarFixture> stars;
  const double ra[] = {5.0, 5.1, 5.2, 5.3, 5.4, 5.5, 5.25};
  const float mag[] = {10, 11, 12, 13, 14, 15, 14.9f};
  // Each star has two equal points, so every sigma is 0; only the seventh star is variable.
  for (int i = 0; i < 7; ++i) stars.push_back({ra[i], -0.5 + 0.1 * i, {{0, mag[i]}, {1, mag[i]}}, i == 6 ? 1 : 0});
  return MakeDatabase("V_F", {1.0, 2.0}, stars);
}

TEST(MorvaneFieldCharts, FieldMapMarksColoursAndReversedWidenedAxis) {
  PhotometryDatabase db = SevenStars();
  RecordingSink sink;
  StarStatistics stats = AnalyseStars(db, 2, sink);
  ChartPicture map = BuildFieldMap(db, 2, stats);
  ASSERT_EQ(map.marks.size(), 7u);
  const MarkKind expected[] = {MarkKind::Disc7, MarkKind::Disc5, MarkKind::Disc4, MarkKind::Diamond,
                               MarkKind::Pixel, MarkKind::Pixel, MarkKind::Disc4};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(map.marks[i].kind, expected[i]) << i;
    EXPECT_EQ(map.marks[i].red, i == 6) << i;
    EXPECT_EQ(map.marks[i].star, i);
    EXPECT_DOUBLE_EQ(map.marks[i].x, db.stars[i].ra);
  }
  // AutoRange gives 4.99 .. 5.51; reversed and widened: 5.744 at the left, 4.99 at the right.
  EXPECT_NEAR(map.x.left, 5.744, 1e-9);
  EXPECT_NEAR(map.x.right, 4.99, 1e-9);
  EXPECT_NEAR(map.y.left, -0.5 - 0.012, 1e-9);
  EXPECT_NEAR(map.y.right, 0.1 + 0.012, 1e-9);
  // The page shows the stars and a little room: from 295/1002 of the way on.
  EXPECT_NEAR(map.visibleX.left, 5.744 - 0.754 * 295.0 / 1002.0, 1e-9);
  EXPECT_NEAR(map.visibleX.right, 4.99, 1e-9);
  EXPECT_GT(map.visibleX.left, 5.5);
}

TEST(MorvaneFieldCharts, VariabilityDiagramWithOffsetAndZeroBottom) {
  PhotometryDatabase db = SevenStars();
  db.cells[0].mag = 9.8f;  // star 0: 9.8 and 10.0, sigma 0.1414
  RecordingSink sink;
  AnalyseStars(db, 2, sink);
  ChartPicture d = BuildVariabilityDiagram(db, 2, 0.5f);
  ASSERT_EQ(d.marks.size(), 7u);
  for (const ChartMark& m : d.marks) EXPECT_EQ(m.kind, MarkKind::Disc5);
  EXPECT_TRUE(d.marks.back().red);
  EXPECT_NEAR(d.marks[0].x, 9.9 + 0.5, 1e-6);
  // The sample deviation of 9.8 and 10.0 is 0.2/sqrt(2).
  EXPECT_NEAR(d.marks[0].y, 0.141421, 1e-5);
  EXPECT_EQ(d.y.left, 0.0);
  // x extent 10.4 .. 15.5 widened by 2 %, then the left end out by 45 %.
  const double lo = 10.4 - 0.102, hi = 15.5 + 0.102;
  EXPECT_NEAR(d.x.right, hi, 1e-6);
  // Unlike the field map, this x axis is not reversed, so the widened range keeps lo at the left.
  EXPECT_NEAR(d.x.left, lo - 0.45 * (hi - lo), 1e-6);
}

TEST(MorvaneFieldCharts, EmptyAndSinglePointRanges) {
  PhotometryDatabase db = MakeDatabase("V_F", {1.0}, {{5.0, 1.0, {{0, 12.0f}}}});
  RecordingSink sink;
  StarStatistics stats = AnalyseStars(db, 2, sink);
  ChartPicture none = BuildFieldMap(db, 2, stats);
  EXPECT_TRUE(none.marks.empty());
  EXPECT_EQ(none.x.left, 0.0);
  EXPECT_EQ(none.x.right, 10.0);
  EXPECT_EQ(BuildVariabilityDiagram(db, 2, 0.0f).x.left, -5.0);
  // With a minimum of 1 the single star is shown, so the next range is built from one point.
  stats = AnalyseStars(db, 1, sink);
  ChartPicture one = BuildFieldMap(db, 1, stats);
  // A zero-width extent is widened to ±1: 4 .. 6, reversed, left end 6 + 0.9.
  EXPECT_DOUBLE_EQ(one.x.left, 6.9);
  EXPECT_DOUBLE_EQ(one.x.right, 4.0);
  EXPECT_DOUBLE_EQ(one.y.left, 0.0);
  EXPECT_DOUBLE_EQ(one.y.right, 2.0);
}

TEST(MorvaneFieldCharts, ReadoutTexts) {
  EXPECT_EQ(FieldMapReadout(5.25, -0.5), " RA: 05h15m00s   Dec: -00\u00b030'00''");
  // The added 1e-9 keeps 30 seconds from truncating to 29, since the readout truncates seconds
  // rather than rounding.
  EXPECT_EQ(FieldMapReadout(23.5, 53.0 + 2.0 / 60 + 30.0 / 3600 + 1e-9), " RA: 23h30m00s   Dec: +53\u00b002'30''");
  EXPECT_EQ(FieldMapReadout(0.0, 0.0), " RA: 00h00m00s   Dec: +00\u00b000'00''");
  // Magnitude and sigma are rounded to three decimals: 12.3456 gives 12.346.
  EXPECT_EQ(VariabilityReadout(12.3456, 0.0123), " Mean Mag: 12.346 mag  Sigma Mag: 0.012 mag");
  EXPECT_EQ(VariabilityReadout(-1.5, 0.0), " Mean Mag: -1.500 mag  Sigma Mag: 0.000 mag");
}

}  // namespace
}  // namespace morvane
