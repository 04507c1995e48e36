#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "database/core/add_observations.h"
#include "database/core/dbe_file.h"
#include "database/tests/test_support.h"

namespace morvane {
namespace {

using testing::MakeDatabase;
using testing::StarFixture;

PhtObservation Observation(double jd, double dec, double pixScale, const std::vector<PhtRow>& rows) {
  PhtObservation pht;
  pht.field = "V_T";
  pht.nStars = static_cast<int>(rows.size());
  pht.jd = jd;
  pht.dec = dec;
  pht.pixScale = pixScale;
  pht.rows = rows;
  return pht;
}

TEST(MorvaneMerge, ToleranceUsesThe56000Factor) {
  MatchTolerance tol = ComputeMatchTolerance(2.5f, 2.0, 60.0);
  EXPECT_NEAR(tol.ra, 1.0 / 5600.0, 1e-14);
  EXPECT_NEAR(tol.dec, 5.0 / 3600.0, 1e-15);
  MatchTolerance none = ComputeMatchTolerance(2.5f, 0.0, 10.0);
  EXPECT_EQ(none.ra, 0.0);
  EXPECT_EQ(none.dec, 0.0);
}

// Each case merges its rows (at time 2450012.0, DEC 60, radius 2.5) into a
// database of stars with one cell each at time 10.0 and lists, per row, the
// star that must receive it (indexes past the old stars are new stars, in
// the order they were appended).
TEST(MorvaneMerge, CrossIdentificationRules) {
  const MatchTolerance tol = ComputeMatchTolerance(2.5f, 2.0, 60.0);
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> stars;
    std::vector<PhtRow> rows;
    double pixScale;
    std::vector<int> target;
  };
  const Case cases[] = {
      {"inside both tolerances", {{1.0, 1.0}}, {{1.0 + 0.9 * tol.ra, 1.0 - 0.9 * tol.dec, 11, 0.1}}, 2.0, {0}},
      {"exactly the RA tolerance away", {{0.0, 0.0}}, {{tol.ra, 0.0, 11, 0.1}}, 2.0, {1}},
      {"exactly the Dec tolerance away", {{0.0, 0.0}}, {{0.0, tol.dec, 11, 0.1}}, 2.0, {1}},
      {"just inside the Dec tolerance", {{0.0, 0.0}}, {{0.0, -0.999 * tol.dec, 11, 0.1}}, 2.0, {0}},
      {"outside in RA only", {{1.0, 1.0}}, {{1.0 + 1.5 * tol.ra, 1.0, 11, 0.1}}, 2.0, {1}},
      {"lowest index wins over the nearer star",
       {{1.0, 1.0}, {1.0 + 0.5 * tol.ra, 1.0}},
       {{1.0 + 0.6 * tol.ra, 1.0, 11, 0.1}},
       2.0,
       {0}},
      {"lowest index wins in declination order too",
       {{1.0, 1.0 + 0.8 * tol.dec}, {1.0, 1.0}},
       {{1.0, 1.0 + 0.1 * tol.dec, 11, 0.1}},
       2.0,
       {0}},
      {"two rows on one star: the second becomes new",
       {{1.0, 1.0}},
       {{1.0, 1.0, 11, 0.1}, {1.0, 1.0 + 0.1 * tol.dec, 12, 0.1}},
       2.0,
       {0, 1}},
      {"a second row goes to the next free star",
       {{1.0, 1.0}, {1.0, 1.0 + 0.2 * tol.dec}},
       {{1.0, 1.0, 11, 0.1}, {1.0, 1.0 + 0.1 * tol.dec, 12, 0.1}},
       2.0,
       {0, 1}},
      {"rows never match stars new in this file",
       {},
       {{1.0, 1.0, 11, 0.1}, {1.0, 1.0, 12, 0.1}},
       2.0,
       {0, 1}},
      {"PIXSCALE 0 matches nothing", {{1.0, 1.0}, {2.0, 2.0}}, {{1.0, 1.0, 11, 0.1}, {2.0, 2.0, 12, 0.1}}, 0.0, {2, 3}},
  };
  for (const Case& c : cases) {
    std::vector<StarFixture> fixtures;
    for (auto [ra, dec] : c.stars) fixtures.push_back({ra, dec, {{0, 10.0f}}});
    PhotometryDatabase db = MakeDatabase("V_T", {10.0}, fixtures);
    const int oldStars = db.StarCount();
    ASSERT_EQ(MergeObservation(db, Observation(2450012.0, 60.0, c.pixScale, c.rows), 2.5f, 100), MergeResult::Merged)
        << c.what;
    int newStars = 0;
    for (int t : c.target) newStars += t >= oldStars;
    ASSERT_EQ(db.StarCount(), oldStars + newStars) << c.what;
    ASSERT_EQ(db.ObservationCount(), 2) << c.what;
    std::vector<int64_t> starts = BlockStarts(db);
    for (size_t r = 0; r < c.rows.size(); ++r) {
      int k = c.target[r];
      int64_t cell = FindCellOfObservation(db, starts[k], db.counts[k], 1);
      ASSERT_GE(cell, 0) << c.what << ": row " << r;
      EXPECT_EQ(db.cells[cell].ra, c.rows[r].ra) << c.what << ": row " << r;
      EXPECT_EQ(db.cells[cell].dec, c.rows[r].dec) << c.what << ": row " << r;
      EXPECT_EQ(db.cells[cell].mag, static_cast<float>(c.rows[r].mag)) << c.what;
      EXPECT_EQ(db.stars[k].gridRow, 1) << c.what;
    }
    EXPECT_EQ(db.CellCount(), oldStars + static_cast<int64_t>(c.rows.size())) << c.what;
  }
}

TEST(MorvaneMerge, SameTimeIsRefusedAndNothingChanges) {
  PhotometryDatabase db = MakeDatabase("V_T", {10.0, 12.5}, {{1.0, 1.0, {{0, 10.0f}, {1, 10.1f}}}});
  PhotometryDatabase before = db;
  EXPECT_EQ(MergeObservation(db, Observation(2450012.5, 0.0, 2.0, {{1.0, 1.0, 11, 0.1}}), 2.5f, 0),
            MergeResult::AlreadyExists);
  EXPECT_EQ(db.observationTimes, before.observationTimes);
  EXPECT_EQ(db.CellCount(), before.CellCount());
  EXPECT_EQ(db.StarCount(), before.StarCount());
}

TEST(MorvaneMerge, CellsGoToTheEndOfTheirBlockAndTimesAreSorted) {
  // Star 0 seen at times 10 and 20, star 1 at 20 only.
  PhotometryDatabase db =
      MakeDatabase("V_T", {10.0, 20.0}, {{1.0, 1.0, {{0, 10.0f}, {1, 10.4f}}}, {2.0, 2.0, {{1, 12.0f}}}});
  // An earlier observation (time 15) with both stars and one new star.
  PhotometryDatabase merged = db;
  ASSERT_EQ(MergeObservation(merged,
                             Observation(2450015.0, 0.0, 2.0,
                                         {{2.0, 2.0, 12.5, 0.2}, {3.0, 3.0, 14.0, 0.3}, {1.0, 1.0, 10.2, 0.1}}),
                             2.5f, 3),
            MergeResult::Merged);
  EXPECT_EQ(merged.observationTimes, (std::vector<double>{10.0, 15.0, 20.0}));
  EXPECT_EQ(merged.counts, (std::vector<int32_t>{3, 2, 1}));
  // Blocks in star order, each new cell after its star's old cells.
  const std::vector<std::pair<float, int32_t>> want = {
      {10.0f, 0}, {10.4f, 2}, {10.2f, 1}, {12.0f, 2}, {12.5f, 1}, {14.0f, 1}};
  ASSERT_EQ(merged.cells.size(), want.size());
  for (size_t c = 0; c < want.size(); ++c) {
    EXPECT_EQ(merged.cells[c].mag, want[c].first) << c;
    EXPECT_EQ(merged.cells[c].observation, want[c].second) << c;
  }
  // Star 0 reached minDataPoints 3: its mean is recomputed; star 1 (2
  // cells) keeps its stored values.
  EXPECT_FLOAT_EQ(merged.stars[0].meanMag, (10.0f + 10.4f + 10.2f) / 3);
  EXPECT_EQ(merged.stars[1].meanMag, db.stars[1].meanMag);
  EXPECT_EQ(merged.stars[2].meanMag, 14.0f);
  EXPECT_EQ(merged.stars[2].sigmaMag, 0.0f);
  EXPECT_EQ(merged.stars[2].variable, 0);
}

TEST(MorvaneMerge, MatchingUsesMeanPositionsOfShownStars) {
  // Star 0 has cells at dec 0 and 2*tol: its mean (tol) is what a row is
  // compared with once the star is shown.
  const MatchTolerance tol = ComputeMatchTolerance(2.5f, 2.0, 0.0);
  PhotometryDatabase db = MakeDatabase("V_T", {1.0, 2.0}, {{1.0, 0.0, {{0, 10.0f}, {1, 10.0f}}}});
  db.cells[1].dec = 2 * tol.dec;
  PhotometryDatabase shown = db;
  MergeObservation(shown, Observation(2450003.0, 0.0, 2.0, {{1.0, 1.9 * tol.dec, 10, 0.1}}), 2.5f, 0);
  EXPECT_EQ(shown.StarCount(), 2);  // compared with stored dec 0: too far
  EXPECT_NEAR(shown.stars[0].dec, tol.dec, 1e-15);  // mean after the merge
  PhotometryDatabase again = shown;
  for (DatabaseStar& s : again.stars) s.gridRow = -1;
  MergeObservation(again, Observation(2450004.0, 0.0, 2.0, {{1.0, 1.9 * tol.dec, 10, 0.1}}), 2.5f, 0);
  EXPECT_EQ(again.StarCount(), 2);
  EXPECT_EQ(again.counts[0], 3);
}

// The merger over a run of files gives, after Finish, the database that
// merging file by file gives (gridRow cleared and the threshold taken from
// the counts before each file, as after a reload). The run starts from a
// stored database whose means do not match its cells, has times out of
// order, a repeated time, a Finish in the middle, rows far from every star
// and a threshold that rises as the counts grow.
TEST(MorvaneMerge, MergerEqualsMergingFileByFile) {
  PhotometryDatabase base = MakeDatabase(
      "V_T", {20.0, 10.0},
      {{1.0, 30.0, {{0, 10.0f}, {1, 10.5f}}}, {1.001, 30.0, {{1, 12.0f}}}, {1.002, 30.01, {}},
       {1.2, 30.5, {{0, 11.0f}, {1, 11.5f}}}});
  // Stale values: only a recomputation fixes them, also for star 3, which
  // no file ever reaches.
  base.stars[0].meanMag = 99.0f;
  base.stars[0].dec = 30.00001;
  base.stars[3].meanMag = 77.0f;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> jitter(-0.3 / 3600, 0.3 / 3600);
  std::vector<PhtObservation> files;
  const std::vector<double> times = {2450015.0, 2450005.0, 2450030.0, 2450005.0, 2450001.0, 2450025.0,
                                     2450002.0, 2450040.0, 2450003.0, 2450004.0, 2450006.0, 2450007.0};
  for (size_t f = 0; f < times.size(); ++f) {
    std::vector<PhtRow> rows;
    for (int i = 0; i < 3; ++i)
      if ((f + i) % 4 != 3)
        rows.push_back({1.0 + 0.001 * i + jitter(rng) / 15, 30.0 + 0.005 * (i == 2) + jitter(rng), 10.0 + i + 0.01 * f, 0.01});
    rows.push_back({1.5 + 0.01 * f, 31.0, 15.0, 0.1});  // a new star every file
    files.push_back(Observation(times[f], 30.0, 2.0, rows));
  }
  auto prepare = [](PhotometryDatabase& db) {
    for (DatabaseStar& star : db.stars) star.gridRow = -1;
    return MinDataPointsForCounts(db.counts);
  };

  PhotometryDatabase oneByOne = base;
  std::vector<MergeResult> expected;
  for (const PhtObservation& pht : files) {
    const int minDataPoints = prepare(oneByOne);
    expected.push_back(MergeObservation(oneByOne, pht, 2.5f, minDataPoints));
  }

  PhotometryDatabase merged = base;
  ObservationMerger merger(merged);
  for (size_t f = 0; f < files.size(); ++f) {
    EXPECT_EQ(merger.Merge(files[f], 2.5f, MinDataPointsForCounts(merged.counts)), expected[f]) << f;
    if (f == 5) merger.Finish();
  }
  merger.Finish();

  EXPECT_EQ(expected[3], MergeResult::AlreadyExists);
  EXPECT_GT(MinDataPointsForCounts(merged.counts), 1);
  std::string a, b;
  ASSERT_EQ(EncodeDatabase(oneByOne, 0.0f, a), DbeStatus::Ok);
  ASSERT_EQ(EncodeDatabase(merged, 0.0f, b), DbeStatus::Ok);
  EXPECT_EQ(a, b);
  ASSERT_EQ(merged.StarCount(), oneByOne.StarCount());
  for (int32_t k = 0; k < merged.StarCount(); ++k) EXPECT_EQ(merged.stars[k].gridRow, oneByOne.stars[k].gridRow) << k;
  EXPECT_NE(merged.stars[0].meanMag, 99.0f);
  EXPECT_EQ(merged.stars[3].meanMag, 11.25f);
  EXPECT_TRUE(std::is_sorted(merged.observationTimes.begin(), merged.observationTimes.end()));
}

TEST(MorvaneMerge, SortObservationsRenumbersCells) {
  PhotometryDatabase db = MakeDatabase("V_T", {30.0, 10.0, 20.0}, {{1.0, 1.0, {{0, 1.0f}, {1, 2.0f}, {2, 3.0f}}}});
  SortObservations(db);
  EXPECT_EQ(db.observationTimes, (std::vector<double>{10.0, 20.0, 30.0}));
  EXPECT_EQ(db.cells[0].observation, 2);
  EXPECT_EQ(db.cells[1].observation, 0);
  EXPECT_EQ(db.cells[2].observation, 1);
}

}  // namespace
}  // namespace morvane
