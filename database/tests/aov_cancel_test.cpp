#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "aov_search.h"
#include "test_support.h"

namespace morvane {
namespace {

using testing::MakeDatabase;
using testing::RecordingSink;
using testing::StarFixture;
using testing::TempFolder;

// `stars` flagged stars with a strong 3.1-day sinusoid each.
PhotometryDatabase FlaggedField(int stars) {
  std::vector<double> times;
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

// Requests the stop when the first star is reported done.
class CancellingSink : public RecordingSink {
 public:
  explicit CancellingSink(std::atomic<bool>& flag) : flag_(flag) {}
  void SetProgress(int percent) override {
    RecordingSink::SetProgress(percent);
    if (percent > 0) flag_ = true;
  }

 private:
  std::atomic<bool>& flag_;
};

TEST(MorvaneAovCancel, StopRequestedBeforeTheStartSearchesNothing) {
  TempFolder dir;
  PhotometryDatabase db = FlaggedField(4);
  DatabaseSettings settings;
  settings.minDataPoints = 1;
  std::atomic<bool> cancel{true};
  AovOptions options;
  options.threshold = 5.0;  // nothing could be flagged
  options.cancel = &cancel;
  RecordingSink sink;
  AovRunResult result = RunAoVSearch(db, settings, options, dir.path(), sink);
  EXPECT_TRUE(result.ran);
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(result.searched, 0);
  for (const DatabaseStar& s : db.stars) EXPECT_EQ(s.variable, 1);
  EXPECT_EQ(sink.titles.back(), "Morvane");
}

TEST(MorvaneAovCancel, StopPartWayKeepsTheFlagsOfStarsNotSearched) {
  TempFolder dir;
  const int stars = 30;
  PhotometryDatabase db = FlaggedField(stars);
  DatabaseSettings settings;
  settings.minDataPoints = 1;
  std::atomic<bool> cancel{false};
  AovOptions options;
  options.minPeriod = 1.0;
  options.maxPeriod = 20.0;
  options.accuracy = 0.01;
  options.threshold = 5.0;  // every searched star loses its flag
  options.threads = 1;
  options.cancel = &cancel;
  CancellingSink sink(cancel);
  AovRunResult result = RunAoVSearch(db, settings, options, dir.path(), sink);
  EXPECT_TRUE(result.cancelled);
  EXPECT_GE(result.searched, 1);
  EXPECT_LT(result.searched, stars);
  // One thread takes the stars in index order: the first ones were searched.
  for (int k = 0; k < stars; ++k) EXPECT_EQ(db.stars[k].variable, k < result.searched ? 0 : 1) << k;
  // Without a stop the same search covers every star.
  cancel = false;
  options.cancel = nullptr;
  result = RunAoVSearch(db, settings, options, dir.path(), sink);
  EXPECT_FALSE(result.cancelled);
  EXPECT_EQ(result.searched, stars);
  for (const DatabaseStar& s : db.stars) EXPECT_EQ(s.variable, 0);
}

}  // namespace
}  // namespace morvane
