/*
 * Runs a caller's loop body over an index range on several threads and returns only when every
 * slice is done. WorkerThreadCount decides how many threads may be used, and ForEachSlice narrows
 * that by minPerThread and divides the range.
 */
#include "viewer/core/parallel_slices.h"

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

namespace vantreel {

int WorkerThreadCount() {
  const unsigned n = std::thread::hardware_concurrency();
  // Zero means the count is unknown, so one thread is used; the count is capped at 64.
  int threads = n == 0 ? 1 : static_cast<int>(std::min(n, 64u));
  // VANTREEL_THREADS caps the count (a shared machine, a one-core measurement).
  if (const char* cap = std::getenv("VANTREEL_THREADS")) {
    const int limit = std::atoi(cap);
    // A value that is not a number, or is below 1, parses as 0 or less and is ignored.
    if (limit >= 1) threads = std::min(threads, limit);
  }
  return threads;
}

void ForEachSlice(std::size_t count, std::size_t minPerThread,
                  const std::function<void(std::size_t first, std::size_t last)>& body) {
  if (count == 0) return;
  const std::size_t perThread = std::max<std::size_t>(minPerThread, 1);
  // For example, count 10 with minPerThread 4 on 8 threads gives min(8, 2) = 2 threads.
  const std::size_t threads =
      std::max<std::size_t>(1, std::min<std::size_t>(WorkerThreadCount(), count / perThread));
  if (threads == 1) {
    body(0, count);
    return;
  }
  const std::size_t step = count / threads;
  // For example, count 10 on 3 threads gives step 3 and extra 1, so the slices are [0,4), [4,7)
  // and [7,10).
  const std::size_t extra = count % threads;  // the first `extra` slices take one more
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  std::size_t first = 0;
  for (std::size_t t = 0; t + 1 < threads; ++t) {
    const std::size_t last = first + step + (t < extra ? 1 : 0);
    helpers.emplace_back(body, first, last);
    first = last;
  }
  body(first, count);
  // All helpers are joined before the return, so the body's writes are complete when the caller
  // continues.
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace vantreel
