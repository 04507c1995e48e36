/*
 * Checks the star statistics, and the grid built on them, against small databases made by
 * MakeDatabase. AnalyseStars takes a minimum number of data points. Stars with at least that many
 * cells are shown and get a fresh mean, sample sigma and cell-averaged position, and the class
 * counts go to status panels 1 to 5 of a RecordingSink. SortStars then numbers the shown stars by
 * RA, and DatabaseGridModel turns the database, the settings and those results into a title row
 * plus star rows.
 */
#include <gtest/gtest.h>

#include "database/core/grid_model.h"
#include "database/core/star_statistics.h"
#include "database/tests/test_support.h"

namespace morvane {
namespace {

using testing::MakeDatabase;
using testing::RecordingSink;

TEST(MorvaneStatistics, MeanAndSigmaOfThreeCells) {
  // Worked numbers: 10.0, 10.2 and 10.4 give a mean of 10.2. Their squared deviations sum to 0.08,
  // and 0.08 / (3 - 1) = 0.04 gives a sigma of 0.2, so the sigma divides by n - 1, not n.
  PhotometryDatabase db = MakeDatabase("V_S", {1, 2, 3}, {{5.0, 1.0, {{0, 10.0f}, {1, 10.2f}, {2, 10.4f}}}});
  // Two cells are moved off the star's position, so the expected position is the mean of its
  // cells' positions.
  db.cells[1].ra = 5.3;
  db.cells[2].dec = 1.6;
  RecordingSink sink;
  // Three cells against a minimum of 3: a star with exactly the minimum is shown.
  StarStatistics s = AnalyseStars(db, 3, sink);
  EXPECT_NEAR(db.stars[0].meanMag, 10.2f, 1e-5);
  EXPECT_NEAR(db.stars[0].sigmaMag, 0.2f, 1e-5);
  EXPECT_DOUBLE_EQ(db.stars[0].ra, (5.0 + 5.3 + 5.0) / 3);
  EXPECT_DOUBLE_EQ(db.stars[0].dec, (1.0 + 1.0 + 1.6) / 3);
  EXPECT_EQ(s.vis, 1);
  EXPECT_EQ(sink.status[1], "VAR: 0");
  // COM counts the shown stars that are not variable, and panel 5 ends empty.
  EXPECT_EQ(sink.status[2], "COM: 1");
  EXPECT_EQ(sink.status[3], "VIS: 1");
  EXPECT_EQ(sink.status[4], "TOT: 1");
  EXPECT_EQ(sink.status[5], "");
}

TEST(MorvaneStatistics, ClassesExtremesAndHiddenStars) {
  PhotometryDatabase db = MakeDatabase("V_S", {1, 2, 3},
                                       {
                                           {1.0, 0.0, {{0, 12.0f}, {1, 12.0f}}, 1},         // variable, shown
                                           {2.0, 0.0, {{0, 9.0f}}, 1},                      // variable, hidden
                                           {3.0, 0.0, {{0, 14.0f}, {2, 14.5f}}},            // shown
                                           {4.0, 0.0, {{0, 11.0f}, {1, 11.0f}, {2, 11.0f}}},  // shown
                                       });
  db.stars[1].meanMag = 3.0f;
  db.stars[1].sigmaMag = 0.7f;
  RecordingSink sink;
  // With a minimum of 2, star 1 (one cell) is hidden: VIS is 3, COM is 2, and its variable flag
  // stays out of VAR.
  StarStatistics s = AnalyseStars(db, 2, sink);
  EXPECT_EQ(s.var, 1);
  EXPECT_EQ(s.com, 2);
  EXPECT_EQ(s.vis, 3);
  EXPECT_EQ(s.tot, 4);
  // Brightest is the smallest mean (star 3, 11.0); faintest is the largest ((14.0 + 14.5) / 2 =
  // 14.25).
  EXPECT_EQ(s.brightestMean, 11.0f);
  EXPECT_EQ(s.faintestMean, 14.25f);
  EXPECT_EQ(db.stars[3].sigmaMag, 0.0f);
  // The hidden star keeps what it had, and its flag.
  EXPECT_EQ(db.stars[1].meanMag, 3.0f);
  EXPECT_EQ(db.stars[1].sigmaMag, 0.7f);
  EXPECT_EQ(db.stars[1].variable, 1);
  // Shown again: counted as VAR.
  s = AnalyseStars(db, 1, sink);
  // Once shown, the single cell gives a mean of 9.0 and a sigma of 0, not a division by n - 1 = 0.
  EXPECT_EQ(s.var, 2);
  EXPECT_EQ(db.stars[1].meanMag, 9.0f);
  EXPECT_EQ(db.stars[1].sigmaMag, 0.0f);
}

TEST(MorvaneStatistics, NoShownStar) {
  PhotometryDatabase db = MakeDatabase("V_S", {1}, {{1.0, 0.0, {{0, 12.0f}}}});
  RecordingSink sink;
  StarStatistics s = AnalyseStars(db, 5, sink);
  EXPECT_EQ(s.vis, 0);
  // With no star shown, the extremes keep their starting values of 200 and -200.
  EXPECT_EQ(s.brightestMean, 200.0f);
  EXPECT_EQ(s.faintestMean, -200.0f);
  EXPECT_EQ(SortStars(db, 5, sink), 0);
  EXPECT_EQ(db.stars[0].gridRow, -1);
}

TEST(MorvaneStatistics, SortStarsByRaWithTiesInIndexOrder) {
  PhotometryDatabase db = MakeDatabase("V_S", {1, 2},
                                       {
                                           {7.0, 0.0, {{0, 1.0f}, {1, 1.0f}}},
                                           {3.0, 0.0, {{0, 1.0f}, {1, 1.0f}}},
                                           {1.0, 0.0, {{0, 1.0f}}},  // hidden
                                           {7.0, 0.0, {{0, 1.0f}, {1, 1.0f}}},
                                           {3.0, 0.0, {{0, 1.0f}, {1, 1.0f}}},
                                           {0.5, 0.0, {{0, 1.0f}, {1, 1.0f}}},
                                       });
  RecordingSink sink;
  // Star 2 is hidden. The rest sort as 0.5 (star 5) → 1, 3.0 (stars 1 and 4) → 2 and 3, and 7.0
  // (stars 0 and 3) → 4 and 5. Equal RAs keep index order, rows count from 1, and a hidden star
  // gets -1.
  EXPECT_EQ(SortStars(db, 2, sink), 5);
  std::vector<int32_t> rows;
  for (const DatabaseStar& s : db.stars) rows.push_back(s.gridRow);
  EXPECT_EQ(rows, (std::vector<int32_t>{4, 2, -1, 5, 3, 1}));
}

TEST(MorvaneGridModel, TextsOfTheGrid) {
  PhotometryDatabase db = MakeDatabase("V_S", {3000.0, 3001.2344, 3002.5},
                                       {
                                           {5.5, -0.25, {{2, 10.0f}, {0, 10.5f}}, 1},
                                           {1.0, 1.0, {{1, 12.25f}, {2, 12.75f}}},
                                           {2.0, 1.0, {{1, 8.0f}}},  // hidden
                                       });
  DatabaseSettings settings;
  settings.minDataPoints = 2;
  settings.magnitudeOffset = 0.5f;
  RecordingSink sink;
  // The grid model reads these statistics, so AnalyseStars runs first with the same minimum.
  AnalyseStars(db, settings.minDataPoints, sink);
  DatabaseGridModel grid(db, settings, sink);
  // Three rows are the title row and two shown stars; seven columns are four fixed ones and one
  // per observation.
  EXPECT_EQ(grid.RowCount(), 3);
  EXPECT_EQ(grid.ColumnCount(), 7);
  EXPECT_TRUE(grid.HasFixedRow());
  // Observation titles keep three decimals (3001.2344 → 3001.234). The offset 0.5 is added to
  // means and cells but not to sigmas: star 1's mean is (12.25 + 12.75) / 2 + 0.5 = 13.0. Star 0's
  // name reads RA 5.5 h as 053000 and Dec -0.25° as -001500.
  const std::vector<std::vector<std::string>> want = {
      {"Star Name", "Mean Mag", "Sigma Mag", "Variability", "1) 3000.000", "2) 3001.234", "3) 3002.500"},
      {"1) 010000+010000", "13.0000", "0.3536", " ", "", "12.7500", "13.2500"},
      {"2) 053000-001500", "10.7500", "0.3536", "VARIABLE", "11.0000", "", "10.5000"},
  };
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 7; ++c) EXPECT_EQ(grid.Text(r, c), want[r][c]) << r << "," << c;
  // StarOfRow maps a grid row to its star index and gives -1 past the last row, where Text is
  // empty.
  EXPECT_EQ(grid.StarOfRow(1), 1);
  EXPECT_EQ(grid.StarOfRow(2), 0);
  EXPECT_EQ(grid.StarOfRow(3), -1);
  EXPECT_EQ(grid.Text(3, 0), "");
  // NCELLS counts every cell of the database, including the hidden star's: 2 + 2 + 1 = 5.
  EXPECT_EQ(sink.status[6], "NCELLS: 5");

  settings.minDataPoints = 3;
  // The model applies its own settings' minimum. With 3, no star qualifies, which leaves the title
  // row alone and no fixed row.
  DatabaseGridModel empty(db, settings, sink);
  EXPECT_EQ(empty.RowCount(), 1);
  EXPECT_FALSE(empty.HasFixedRow());
}

}  // namespace
}  // namespace morvane
