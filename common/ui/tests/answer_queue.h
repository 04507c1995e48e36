// The scripted test doubles of the programs' dialog interfaces answer from
// queues the test fills beforehand.
#pragma once

#include <deque>
#include <utility>

namespace tellwyn_test {

// Takes the next scripted answer; an empty queue answers T() (no file
// chosen, "No", a dialog with no script).
template <typename T>
T NextAnswer(std::deque<T>& queue) {
  if (queue.empty()) return T();
  T answer = std::move(queue.front());
  queue.pop_front();
  return answer;
}

}  // namespace tellwyn_test
