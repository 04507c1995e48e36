// Whole-file reading and crash-safe writing.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tellwyn {

// Reads the whole file into `content`. False when it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& content);

// What became of a WriteFileAtomically. Whatever failed, the old file is
// untouched and no temporary file is left.
enum class AtomicWriteStatus {
  kOk,
  kNotWritable,            // the existing file is read-only: it is not replaced
  kCannotCreateTemporary,  // no temporary file can be made in the folder
  kCannotSetMode,          // the temporary file's permission bits cannot be set
  kWriteFailed,            // writing the temporary file failed (a full disk, ...)
  kFlushFailed,            // flushing it to the disk failed
  kCloseFailed,            // closing it failed
  kRenameFailed,           // it cannot replace the file (a folder in the way, ...)
};

struct AtomicWriteResult {
  AtomicWriteStatus status = AtomicWriteStatus::kOk;
  int systemError = 0;  // errno of the call that failed (0 for kOk)

  bool ok() const { return status == AtomicWriteStatus::kOk; }
};

// Writes `content` to a temporary file beside `path`, flushes it to the disk
// and renames it over `path`, so readers see either the old or the new file,
// never a half-written one. An existing file keeps its permission bits; a
// read-only existing file is not replaced.
AtomicWriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view content);

// What went wrong writing `path`, with the system's reason, for example
// "cannot create a file in /data: No such file or directory" or
// "cannot write /data/a.pht: No space left on device". Empty for kOk.
std::string AtomicWriteMessage(const AtomicWriteResult& result, const std::filesystem::path& path);

// Removes what writes of `path` killed part-way left behind: the files
// "<name>.saving-XXXXXX" (six letters or digits, the temporary names of
// WriteFileAtomically) in its folder. Other files are never touched. Returns
// how many were removed. Call it only where one program owns the file (a
// concurrent writer's temporary would be removed too).
int RemoveAbandonedTemporaries(const std::filesystem::path& path);

}  // namespace tellwyn
