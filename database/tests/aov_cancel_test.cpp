/*
 * Checks that stopping an AoV search part way reports the stars finished before the stop and
 * leaves the flags and the output folder untouched. FlaggedField builds 30 stars that start
 * flagged and each carry a strong periodic signal. StopAfterFirstStar raises its stop flag at the
 * first positive progress report, and CancelRequested returns that flag. The run therefore ends
 * after at least one star. With one thread and a threshold no star can reach, the finished stars
 * come in index order and none is flagged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "database/core/aov_search.h"
#include "database/tests/test_support.h"

namespace morvane {
namespace {

using testing::MakeDatabase;
using testing::RecordingSink;
using testing::StarFixture;
using testing::TempFolder;

// `stars` flagged stars with a strong 3.1-day sinusoid each.
PhotometryDatabase FlaggedField(int stars) {
  std::vector<double> times;
  // Sixty times about 0.83 d apart, with a small sinusoidal wobble so the sampling is not exactly
  // regular.
  for (int o = 0; o < 60; ++o) times.push_back(3000.0 + o * 0.83 + 0.1 * std::sin(o * 0.7));
  std::vector<StarFixture> fixtures;
  for (int k = 0; k < stars; ++k) {
    StarFixture s{5.0 + 0.01 * k, 1.0, {}, 1};
    for (int o = 0; o < 60; ++o)
      s.cells.push_back({o, 12.0f + 0.2f * static_cast<float>(std::sin(2 * M_PI * times[o] / 3.1 + k))});
    fixtures.push_back(s);
  }
  return MakeDatabase("V_CAN", times, fixtures);
}

// Asks to stop once the first star is reported done.
class StopAfterFirstStar : public RecordingSink {
 public:
  void SetProgress(int percent) override {
    RecordingSink::SetProgress(percent);
    // Progress above 0 means a star has been reported, so the search must stop after at least one
    // star.
    if (percent > 0) stop = true;
  }
  bool CancelRequested() override { return stop; }
  bool stop = false;
};

TEST(MorvaneAovCancel, StopPartWayReportsTheStarsSearchedAndChangesNothing) {
  TempFolder dir;
  const int stars = 30;
  PhotometryDatabase db = FlaggedField(stars);
  DatabaseSettings settings;
  // With one cell needed, all 30 stars are shown and searched.
  settings.minDataPoints = 1;
  AovOptions options;
  options.minPeriod = 1.0;
  options.maxPeriod = 20.0;
  options.accuracy = 0.01;
  options.threshold = 5.0;  // no star could be flagged
  options.threads = 1;
  StopAfterFirstStar sink;
  AovRunResult run = RunAoVSearch(db, settings, options, dir.path(), sink);
  EXPECT_TRUE(run.cancelled);
  EXPECT_TRUE(run.results.empty());
  ASSERT_GE(run.finishedBeforeStop.size(), 1u);
  // Fewer than 30 finished stars shows that the run really stopped part way.
  EXPECT_LT(run.finishedBeforeStop.size(), static_cast<size_t>(stars));
  // One thread takes the stars in index order.
  for (size_t i = 0; i < run.finishedBeforeStop.size(); ++i) {
    EXPECT_EQ(run.finishedBeforeStop[i].star, static_cast<int32_t>(i));
    EXPECT_FALSE(run.finishedBeforeStop[i].variable);
    EXPECT_GT(run.finishedBeforeStop[i].bestPeriod, 0.0);
  }
  // Although the finished stars were found not variable, every flag must still be 1 after a
  // cancel.
  for (const DatabaseStar& s : db.stars) EXPECT_EQ(s.variable, 1);
  // The field folder exists but must hold no light curve or results file.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "V_CAN"));
  EXPECT_EQ(sink.titles.back(), "Morvane");
}

}  // namespace
}  // namespace morvane
