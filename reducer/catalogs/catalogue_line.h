// What the readers of the published catalogue lines (Tycho-2, GCVS) share.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/text_format.h"

namespace kestrune {

// A line result (TychoLine, GcvsLine) of kind Damaged saying what is wrong.
template <typename Line>
Line DamagedLine(std::string problem) {
  Line line;
  line.kind = decltype(line.kind)::Damaged;
  line.problem = std::move(problem);
  return line;
}

// The whole of `text` as a finite number; none, with `bad` set, otherwise.
inline std::optional<double> FiniteNumber(std::string_view text, bool& bad) {
  const std::optional<double> value = tellwyn::ParseDouble(text);
  if (!value || !std::isfinite(*value)) {
    bad = true;
    return std::nullopt;
  }
  return value;
}

}  // namespace kestrune
