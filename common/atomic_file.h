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

// Removes what writes of `path` killed part-way left behind: the files
// "<name>.saving-XXXXXX" (six letters or digits, the temporary names of
// WriteFileAtomically) in its folder. Other files are never touched. Returns
// how many were removed. Call it only where one program owns the file (a
// concurrent writer's temporary would be removed too).
int RemoveAbandonedTemporaries(const std::filesystem::path& path);

}  // namespace tellwyn
