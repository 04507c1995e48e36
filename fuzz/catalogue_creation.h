// Runs the APC creation over source catalogues given as bytes, with a box
// that takes the whole sky, and reads the written APC back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

// Writes the two catalogues into scratch files, creates the APC from them
// and checks that every row written reads back.
void CreateAndReadBack(const std::string& tycho, const std::string& gcvs);

}  // namespace fuzzing
