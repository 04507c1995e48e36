/*
 * Tests WriteFileAtomically and AtomicWriteMessage on real files in a per-process folder under the
 * system temporary directory. Each test makes its own fresh subfolder and writes through the
 * function under test. It then checks file contents, permission bits and the folder listing with
 * the helpers below. Comparing listings is how the tests show that no temporary file is left
 * behind, after success or after failure. Each failure case pairs a status with the errno and the
 * exact message text that AtomicWriteMessage must produce.
 */
#include "common/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace tellwyn {
namespace {

namespace fs = std::filesystem;

// The process id in the path keeps separate test processes apart. remove_all clears leftovers from
// an earlier run, which would otherwise show up in the Entries listings.
fs::path FreshFolder(const std::string& name) {
  const fs::path folder = fs::temp_directory_path() / ("atomic-file-test-" + std::to_string(::getpid())) / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// Gives direct children only, as a set, so comparisons ignore listing order; a leftover temporary
// would appear as an extra name.
std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A failed read is recorded as a nonfatal expectation naming the path. Whatever text holds is
// still returned, so the caller's own comparison fails too.
std::string Contents(const fs::path& path) {
  std::string text;
  EXPECT_TRUE(ReadWholeFile(path, text)) << path;
  return text;
}

// The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits
// of st_mode.
mode_t Mode(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(WriteFileAtomically, WritesNewFilesAndReplacesOldOnesKeepingTheirMode) {
  const fs::path folder = FreshFolder("written");
  const fs::path fresh = folder / "new.pht";
  // The explicit length 10 keeps the embedded NUL, which a plain literal would cut off, so the
  // test checks that every byte, CR LF included, is written unchanged.
  ASSERT_TRUE(WriteFileAtomically(fresh, std::string("one\r\n\0two", 10)).ok());
  EXPECT_EQ(Contents(fresh), std::string("one\r\n\0two", 10));
  // umask can only be read by setting it, so it is set to 0 and restored at once; with mask 022 a
  // new file is expected to get 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(Mode(fresh), 0666 & ~mask);

  const fs::path old = folder / "old.apc";
  // The old text is longer than "short", so a write in place that did not truncate would leave its
  // tail behind.
  std::ofstream(old) << "a much longer old text that must not survive in part";
  // A mode unlike the new-file default, so the check below proves the replacement keeps the old
  // file's mode.
  fs::permissions(old, fs::perms(0640));
  const AtomicWriteResult result = WriteFileAtomically(old, "short");
  EXPECT_EQ(result.status, AtomicWriteStatus::kOk);
  EXPECT_EQ(result.systemError, 0);
  EXPECT_EQ(AtomicWriteMessage(result, old), "");
  EXPECT_EQ(Contents(old), "short");
  EXPECT_EQ(Mode(old), 0640u);
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"new.pht", "old.apc"}));  // no temporary left
}

TEST(WriteFileAtomically, FailureNamesItsCauseKeepsTheOldFileAndLeavesNoTemporary) {
  const fs::path folder = FreshFolder("failing");
  // A folder in the way of the file: the temporary is written but cannot
  // replace it.
  fs::create_directory(folder / "taken.dbe");
  // The file inside lets the final check prove the directory itself was left alone.
  std::ofstream(folder / "taken.dbe" / "inside") << "keep";
  // A read-only file is not replaced (root may write to any file, so the
  // case needs an ordinary user).
  std::ofstream(folder / "locked.pht") << "old";
  fs::permissions(folder / "locked.pht", fs::perms(0444));
  struct Case {
    fs::path path;
    AtomicWriteStatus status;
    int systemError;
    std::string message;
  };
  std::vector<Case> cases = {
      {folder / "missing" / "a.pht", AtomicWriteStatus::kCannotCreateTemporary, ENOENT,
       "cannot create a file in " + (folder / "missing").string() + ": " + std::strerror(ENOENT)},
      {folder / "taken.dbe", AtomicWriteStatus::kRenameFailed, EISDIR,
       "cannot replace " + (folder / "taken.dbe").string() + ": " + std::strerror(EISDIR)},
  };
  // With effective uid 0 the write to a 0444 file would succeed, so this case is added only for
  // ordinary users.
  if (::geteuid() != 0) {
    cases.push_back({folder / "locked.pht", AtomicWriteStatus::kNotWritable, EACCES,
                     std::string("the file is not writable: ") + std::strerror(EACCES)});
  }
  // Taken after all setup, so each failing call must leave exactly these names: no temporary and
  // no new entry.
  const std::set<std::string> before = Entries(folder);
  for (const Case& c : cases) {
    const AtomicWriteResult result = WriteFileAtomically(c.path, "new content");
    EXPECT_FALSE(result.ok()) << c.path;
    EXPECT_EQ(result.status, c.status) << c.path;
    EXPECT_EQ(result.systemError, c.systemError) << c.path;
    EXPECT_EQ(AtomicWriteMessage(result, c.path), c.message);
    EXPECT_EQ(Entries(folder), before) << c.path;
  }
  EXPECT_EQ(Contents(folder / "taken.dbe" / "inside"), "keep");
  EXPECT_EQ(Contents(folder / "locked.pht"), "old");
}

TEST(AtomicWriteMessage, SaysWhatFailedForWhichFileAndWhy) {
  const fs::path path = fs::path("data") / "V_RTAND.dbe";
  const std::string why = std::strerror(ENOSPC);
  const struct {
    AtomicWriteStatus status;
    std::string message;
  } cases[] = {
      {AtomicWriteStatus::kNotWritable, "the file is not writable: " + why},
      {AtomicWriteStatus::kCannotCreateTemporary, "cannot create a file in data: " + why},
      {AtomicWriteStatus::kCannotSetMode, "cannot set the file mode: " + why},
      {AtomicWriteStatus::kWriteFailed, "cannot write data/V_RTAND.dbe: " + why},
      {AtomicWriteStatus::kFlushFailed, "cannot flush data/V_RTAND.dbe: " + why},
      {AtomicWriteStatus::kCloseFailed, "cannot close data/V_RTAND.dbe: " + why},
      {AtomicWriteStatus::kRenameFailed, "cannot replace data/V_RTAND.dbe: " + why},
  };
  for (const auto& c : cases) {
    // Every case uses the same path and errno, so only the wording differs; only
    // kCannotCreateTemporary names the parent folder "data" rather than the full path.
    EXPECT_EQ(AtomicWriteMessage(AtomicWriteResult{c.status, ENOSPC}, path), c.message);
  }
  // a bare file name lives in the current folder
  EXPECT_EQ(AtomicWriteMessage(AtomicWriteResult{AtomicWriteStatus::kCannotCreateTemporary, ENOSPC}, "a.log"),
            "cannot create a file in .: " + why);
}

}  // namespace
}  // namespace tellwyn
