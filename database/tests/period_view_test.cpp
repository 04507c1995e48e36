/*
 * Tests the period-view helpers: they match AoV result rows to stars by search name, format the
 * period and FAP cells, fold a star over two cycles and pick the periodogram's best peak.
 * MatchPeriodResults returns one StarPeriod per star, in star order. Each entry is known only
 * where a row's name matches a shown star's search name, and the format helpers give empty text
 * for entries that are not known.
 */
#include <gtest/gtest.h>

#include "database/core/period_view.h"
#include "database/tests/test_support.h"

namespace morvane {
namespace {

using testing::MakeDatabase;

TEST(MorvanePeriodView, ResultsMatchTheStarsByTheirSearchNames) {
  // Stars 0 and 2 share a name (the same whole seconds); star 1 is hidden.
  PhotometryDatabase db = MakeDatabase("V_P", {1, 2, 3},
                                       {{5.5, -0.25, {{0, 10.0f}, {1, 10.1f}}},
                                        {6.0, 1.0, {{0, 11.0f}}},
                                        {5.5 + 0.1 / 3600, -0.25, {{0, 12.0f}, {2, 12.1f}}},
                                        {7.0, 2.0, {{1, 13.0f}, {2, 13.1f}}}});
  // Row fields: name, n, period in days, power, fap, amplitude; a second star with the same name
  // is told apart by the "-2" suffix.
  std::vector<AovResultRow> rows = {
      {"053000-001500", 2, 1.5, 0.9, 1e-5, 0.1},
      {"053000-001500-2", 2, 0.75, 0.8, 0.2, 0.1},
      {"060000+010000", 1, 9.0, 0.1, 0.5, 0.0},  // the hidden star's name: not matched
  };
  std::vector<StarPeriod> periods = MatchPeriodResults(db, 2, rows);
  ASSERT_EQ(periods.size(), 4u);
  EXPECT_TRUE(periods[0].known);
  EXPECT_EQ(periods[0].period, 1.5);
  EXPECT_TRUE(periods[2].known);
  EXPECT_EQ(periods[2].period, 0.75);
  EXPECT_EQ(periods[2].fap, 0.2);
  EXPECT_FALSE(periods[1].known);
  EXPECT_FALSE(periods[3].known);
  // The period is written with six decimals and the FAP in two-digit exponent form.
  EXPECT_EQ(FormatPeriodCell(periods[0]), "1.500000");
  EXPECT_EQ(FormatFapCell(periods[0]), "1.00e-05");
  EXPECT_EQ(FormatPeriodCell(periods[3]), "");
  EXPECT_EQ(FormatFapCell(periods[3]), "");
  EXPECT_EQ(FormatPeriodCell(StarPeriod{true, 0.0, 1.0}), "");  // no frequency tried
  // With no result rows, no star has a known period.
  EXPECT_TRUE(MatchPeriodResults(db, 2, {}).at(0).known == false);
}

TEST(MorvanePeriodView, FoldTwoCyclesRepeatsEachPointOneCycleLater) {
  DatabaseSettings settings;
  settings.exportHjd = false;
  settings.magnitudeOffset = 0.5f;
  // The cells are listed out of time order to show that folding sorts them.
  PhotometryDatabase db = MakeDatabase("V_P", {3000.0, 3000.25, 3001.5, 3002.0},
                                       {{5.0, 1.0, {{3, 13.0f}, {0, 10.0f}, {1, 11.0f}, {2, 12.0f}}}});
  // A period of 1.0 day; every magnitude gets the 0.5 offset added.
  std::vector<FoldedPoint> folded = FoldTwoCycles(db, 0, settings, 1.0);
  ASSERT_EQ(folded.size(), 8u);
  // Phases from the first observation: 0, 0.25, 0.5, 0 (sorted, ties in time order).
  const double phases[] = {0.0, 0.0, 0.25, 0.5, 1.0, 1.0, 1.25, 1.5};
  // In phase order: observation 0 (10.0), observation 3 (13.0, two periods on, phase 0),
  // observation 1 (11.0) and observation 2 (12.0), each plus 0.5, then repeated one cycle later.
  const double mags[] = {10.5, 13.5, 11.5, 12.5, 10.5, 13.5, 11.5, 12.5};
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(folded[i].phase, phases[i], 1e-9) << i;
    EXPECT_FLOAT_EQ(static_cast<float>(folded[i].mag), static_cast<float>(mags[i])) << i;
  }
  // A zero or negative period gives no points, and so does a star index past the only star.
  EXPECT_TRUE(FoldTwoCycles(db, 0, settings, 0.0).empty());
  EXPECT_TRUE(FoldTwoCycles(db, 0, settings, -1.0).empty());
  EXPECT_TRUE(FoldTwoCycles(db, 3, settings, 1.0).empty());
}

TEST(MorvanePeriodView, BestPeakIsTheHighestStatistic) {
  AovPeriodogramCurve curve{{0.1, 0.2, 0.3, 0.4}, {0.2, 0.9, 0.4, 0.9}};
  // 0.9 occurs at indexes 1 and 3; the earlier one is returned.
  EXPECT_EQ(BestPeakIndex(curve), 1);
  // An empty curve gives -1.
  EXPECT_EQ(BestPeakIndex(AovPeriodogramCurve{}), -1);
}

}  // namespace
}  // namespace morvane
