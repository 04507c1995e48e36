/*
 * ForEachSlice runs over several counts and minimum shares per thread. The tests check that the
 * slices passed to the callback are non-empty half-open ranges that together visit each index
 * exactly once. They also check that there are at most WorkerThreadCount() slices, and only one
 * when the count is below twice the minimum share. A count of zero calls nothing.
 */
#include "viewer/core/parallel_slices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace vantreel {
namespace {

TEST(ForEachSlice, CoversEveryElementOnceInContiguousSlices) {
  struct Case {
    std::size_t count, minPerThread;
  };
  const Case cases[] = {{1, 1}, {2, 1}, {7, 1}, {1000, 0}, {1001, 10}, {99, 100}, {100000, 3}};
  for (const Case& c : cases) {
    // Atomic counters, and the mutex around slices, let the callback run on several threads at
    // once.
    std::vector<std::atomic<int>> visits(c.count);
    std::mutex lock;
    std::vector<std::pair<std::size_t, std::size_t>> slices;
    ForEachSlice(c.count, c.minPerThread, [&](std::size_t first, std::size_t last) {
      for (std::size_t i = first; i < last; ++i) ++visits[i];
      const std::lock_guard<std::mutex> guard(lock);
      slices.emplace_back(first, last);
    });
    int wrong = 0;
    for (const auto& v : visits) wrong += v.load() != 1;
    EXPECT_EQ(wrong, 0) << "count " << c.count;
    EXPECT_LE(slices.size(), static_cast<std::size_t>(WorkerThreadCount()));
    // a job smaller than two threads' share stays on one thread
    if (c.count < 2 * std::max<std::size_t>(c.minPerThread, 1)) {
      EXPECT_EQ(slices.size(), 1u) << "count " << c.count;
    }
    for (const auto& s : slices) EXPECT_LT(s.first, s.second) << "count " << c.count;
  }
}

TEST(ForEachSlice, NothingToDoCallsNothing) {
  int calls = 0;
  ForEachSlice(0, 1, [&](std::size_t, std::size_t) { ++calls; });
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace vantreel
