// Splitting a per-element loop over the machine's hardware threads.
//
// The work is cut into contiguous slices, one per thread, and the calling
// thread takes the last slice itself. Callers write only to their own slice,
// so the results do not depend on how many threads ran.
#pragma once

#include <cstddef>
#include <functional>

namespace vantreel {

// Number of threads ForEachSlice may use: the hardware threads, at least 1,
// and no more than the environment variable VANTREEL_THREADS says when set.
int WorkerThreadCount();

// Calls body(first, last) for contiguous slices that together cover
// [0, count) exactly once. Uses at most WorkerThreadCount() threads and no
// more than one per `minPerThread` elements, so small jobs run on the
// calling thread alone (minPerThread 0 counts as 1). Returns when every
// slice is done. Does nothing for count 0.
void ForEachSlice(std::size_t count, std::size_t minPerThread,
                  const std::function<void(std::size_t first, std::size_t last)>& body);

}  // namespace vantreel
