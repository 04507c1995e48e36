// The database's reader of PHT files: header lines and star rows.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "database/core/pht_reader.h"

// Checks three rules: a refused text must carry a reason, an accepted one has exactly NSTARS rows
// with NSTARS not negative, and its JD is finite and within the plausible range.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  morvane::PhtObservation obs;
  std::string detail;
  const morvane::PhtStatus status = morvane::ParsePhtText(text, obs, &detail);
  if (status != morvane::PhtStatus::Ok) {
    fuzzing::Require(!detail.empty(), "a refused PHT text without a reason");
    return 0;
  }
  fuzzing::Require(obs.nStars >= 0 && obs.rows.size() == static_cast<std::size_t>(obs.nStars),
                   "row count differs from NSTARS");
  // Only plausible observation times are accepted.
  fuzzing::Require(std::isfinite(obs.jd) && obs.jd >= morvane::kMinPlausibleJd &&
                       obs.jd <= morvane::kMaxPlausibleJd,
                   "implausible JD accepted");
  return 0;
}
