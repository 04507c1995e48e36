/*
 * Tests BuildLightCurve, which turns one grid row of a database into pixel points, a scale and a
 * caption, together with the caption and readout helpers. SortStars must run first so each star
 * has a gridRow, since BuildLightCurve looks the star up by that row. Time runs across and
 * magnitude runs down, inside a 10-pixel margin at left and right and a 15-pixel margin at top and
 * bottom. LightCurveReadout and LightCurveMagnitudeAt map a pixel back to time and magnitude
 * through the same scale.
 */
#include <gtest/gtest.h>

#include "database/core/light_curve.h"
#include "database/core/star_statistics.h"
#include "database/tests/test_support.h"

namespace morvane {
namespace {

using testing::MakeDatabase;
using testing::RecordingSink;

// Three stars over observations at 3000.0 .. 3045.5; star 1 (row 2 after
// sorting by ra) has cells in the first and last observation.
PhotometryDatabase ThreeStars() {
  // Each star is given as ra, dec and cells of (observation index, magnitude); the second star's
  // cells are listed out of time order.
  return MakeDatabase("V_LC", {3000.0, 3010.25, 3020.0, 3045.5},
                      {
                          {6.0, 1.0, {{0, 12.0f}, {1, 12.1f}, {2, 12.2f}, {3, 12.3f}}},
                          {5.0, 1.0, {{3, 11.7f}, {1, 11.2f}, {0, 11.45f}}},
                          {7.0, 1.0, {{2, 13.0f}}},
                      });
}

TEST(MorvaneLightCurve, PointsSpanTheMarginsOfThePicture) {
  PhotometryDatabase db = ThreeStars();
  RecordingSink sink;
  SortStars(db, 1, sink);
  // Sorting by ra puts the ra-5.0 star first, on grid row 1, because row 0 is the header.
  ASSERT_EQ(db.stars[1].gridRow, 1);
  const int w = 776, h = 91;
  auto curve = BuildLightCurve(db, 1, w, h);
  ASSERT_TRUE(curve);
  EXPECT_EQ(curve->star, 1);
  // The star's block starts at cell 4, after the four cells of star 0.
  EXPECT_EQ(curve->blockStart, 4);
  ASSERT_EQ(curve->points.size(), 3u);
  // Block order: observation 3 (latest, faintest), 1 (brightest), 0 (earliest).
  EXPECT_EQ(curve->points[0].x, w - 10);
  // The faintest magnitude (11.7) lands on the bottom margin line and the brightest (11.2) on the
  // top one.
  EXPECT_EQ(curve->points[0].y, h - 15);
  EXPECT_EQ(curve->points[1].y, 15);
  EXPECT_EQ(curve->points[2].x, 10);
  // Observation 1 at 10.25 of 45.5 days: x = 10.25 * 756 / 45.5 + 10 = 180.3.
  EXPECT_EQ(curve->points[1].x, 180);
  // 11.45 lies half-way: y = 61 * 0.5 + 15 = 45.5, truncated.
  EXPECT_EQ(curve->points[2].y, 45);
  // magMin is the brightest magnitude; span is the 45.5 days from 3000.0 to 3045.5.
  EXPECT_FLOAT_EQ(curve->scale.magMin, 11.2f);
  EXPECT_FLOAT_EQ(curve->scale.span, 45.5f);
}

TEST(MorvaneLightCurve, CaptionNamesStarPointsSpanAndAmplitude) {
  PhotometryDatabase db = ThreeStars();
  RecordingSink sink;
  SortStars(db, 1, sink);
  auto curve = BuildLightCurve(db, 1, 776, 91);
  ASSERT_TRUE(curve);
  // The search name comes from ra 5.0 and dec 1.0; the amplitude is 11.7 - 11.2 = 0.5.
  EXPECT_EQ(curve->caption, "050000+010000 * Data points: 3 * Time covered: 45.5 days * Max amplitude: 0.5 mag");
  EXPECT_EQ(LightCurveCaption("053000-001500", 12, 45.5f, 0.5f),
            "053000-001500 * Data points: 12 * Time covered: 45.5 days * Max amplitude: 0.5 mag");
  // Six and four significant digits.
  EXPECT_EQ(LightCurveCaption("x", 2, 123.456789f, 0.123456f),
            "x * Data points: 2 * Time covered: 123.457 days * Max amplitude: 0.1235 mag");
}

TEST(MorvaneLightCurve, NoCurveForHeaderRowSingleCellOrUnknownRow) {
  PhotometryDatabase db = ThreeStars();
  RecordingSink sink;
  SortStars(db, 1, sink);
  // Row 0 is the header, row 3 is the ra-7.0 star with a single cell, row 4 lies past the last
  // star, and an empty database has no rows.
  EXPECT_FALSE(BuildLightCurve(db, 0, 776, 91));
  EXPECT_FALSE(BuildLightCurve(db, 3, 776, 91));  // one cell only
  EXPECT_FALSE(BuildLightCurve(db, 4, 776, 91));
  EXPECT_FALSE(BuildLightCurve(PhotometryDatabase(), 1, 776, 91));
}

TEST(MorvaneLightCurve, OneMagnitudeIsDrawnOnTheMiddleLine) {
  PhotometryDatabase db = MakeDatabase("V_LC", {1.0, 2.0, 3.0}, {{5.0, 1.0, {{0, 12.0f}, {2, 12.0f}}}});
  // The grid row is set by hand instead of calling SortStars.
  db.stars[0].gridRow = 1;
  auto curve = BuildLightCurve(db, 1, 200, 91);
  ASSERT_TRUE(curve);
  // Both cells are 12.0, so the amplitude is zero and the points sit on the middle line instead of
  // being scaled by it.
  EXPECT_EQ(curve->scale.amplitude, 0.0f);
  for (const LightCurvePoint& p : curve->points) EXPECT_EQ(p.y, 45);  // (91 - 30) / 2 + 15
  EXPECT_EQ(curve->points[0].x, 10);
  // Width 200 puts the last time at 200 - 10 = 190.
  EXPECT_EQ(curve->points[1].x, 190);
}

TEST(MorvaneLightCurve, ReadoutInvertsThePlacement) {
  // Fields in order: start time, span, brightest magnitude, amplitude, width and height.
  LightCurveScale scale{3000.0f, 45.5f, 11.2f, 0.5f, 776, 91};
  // The top-left margin corner reads back as the start time and the brightest magnitude; the
  // bottom-right corner (766, 76) reads back as start + span and magMin + amplitude.
  EXPECT_EQ(LightCurveReadout(scale, 10, 15, 0.0f), " JD: 3000.0000   Mag: 11.2000");
  EXPECT_EQ(LightCurveReadout(scale, 766, 76, 0.0f), " JD: 3045.5000   Mag: 11.7000");
  // The offset shifts the magnitude, not the time.
  EXPECT_EQ(LightCurveReadout(scale, 388, 15, -0.25f), " JD: 3022.7500   Mag: 10.9500");
  EXPECT_FLOAT_EQ(LightCurveMagnitudeAt(scale, 15), 11.2f);
}

}  // namespace
}  // namespace morvane
