// A synthetic Tycho-2 main catalogue: records in the published layout
// (206 characters, '|' between the fields, CR LF), stars spread evenly over
// the sky, with the blank fields of the real catalogue at about its rates.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// Writes `count` records to `path` (gzip-compressed at level 1 when
// `compressed`). False when the file cannot be written.
bool WriteSyntheticTycho2(const std::string& path, long count, bool compressed, uint64_t seed = 2000);

}  // namespace bench
