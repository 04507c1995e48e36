// Whole-file reading and crash-safe writing.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tellwyn {

// Reads the whole file into `content`. False when it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& content);

// Writes `content` to a temporary file beside `path`, flushes it to the disk
// and renames it over `path`, so readers see either the old or the new file,
// never a half-written one. An existing file keeps its permission bits; a
// read-only existing file is not replaced. On failure the old file is
// untouched, the temporary file is removed and `error` (when given) receives
// the reason.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         std::string* error = nullptr);

}  // namespace tellwyn
