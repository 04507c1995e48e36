// Helpers shared by the fuzz targets: scratch files for readers that take a
// path, and a check that aborts (so libFuzzer records the input) when an
// invariant of the code under test does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzzing {

// A private folder under the temporary folder, made on first use and
// removed when the process exits.
const std::string& ScratchFolder();

// Writes `size` bytes to ScratchFolder()/name (replacing it) and returns the
// path.
std::string WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size);

// Empties ScratchFolder()/name (a folder), creating it if needed, and
// returns its path.
std::string FreshScratchFolder(const std::string& name);

// Aborts with `what` on stderr when `condition` is false.
void Require(bool condition, std::string_view what);

}  // namespace fuzzing
