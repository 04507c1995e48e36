/*
 * Tests the zip side of frame loading. IsFrameArchive decides from the exact lower-case ".zip" or
 * ".zfit" suffix whether a path is an archive. ArchiveEntryBaseName strips every folder part from
 * a stored name. ExtractFrameArchive writes only the first file entry, under that base name, into
 * the given output folder. Failures come back as an ArchiveExtraction status and message instead
 * of exceptions. Each case builds its own archive with WriteZip inside a ScratchFolder, so entry
 * names, sizes and bytes are fully controlled.
 */
#include "reducer/run/frame_archive.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "reducer/run/tests/test_field.h"

namespace kestrune {
namespace {
namespace fs = std::filesystem;
using kestrune_test::ReadFileBytes;
using kestrune_test::ScratchFolder;
using kestrune_test::WriteZip;

// Only the final extension counts: "frame.zip.fits" and a ".zip" folder part are refused, and so
// are "zip" with no dot and ".zipx".
TEST(KestruneFrameArchive, ExtensionTestIsExactAndCaseSensitive) {
  const std::pair<const char*, bool> cases[] = {
      {"night/frame.zip", true},  {"frame.zfit", true},      {"frame.ZIP", false},
      {"frame.Zip", false},       {"frame.ZFIT", false},     {"frame.fits", false},
      {"frame.zip.fits", false},  {"set.zip/frame.fit", false}, {"zip", false},
      {"frame.zipx", false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(IsFrameArchive(path), expected) << path;
}

TEST(KestruneFrameArchive, EntryBaseNameDropsEveryFolderPart) {
  // Both '/' and '\\' count as folder separators; a name ending in a separator, or made only of
  // "." or "..", leaves an empty base that names no file.
  const std::pair<const char*, const char*> cases[] = {
      {"frame.fits", "frame.fits"},     {"a/b/frame.fits", "frame.fits"}, {"../evil.fits", "evil.fits"},
      {"/etc/passwd", "passwd"},        {"..\\..\\win.fit", "win.fit"},   {"dir/", ""},
      {"..", ""},                       {"a/..", ""},                     {".", ""},
  };
  for (const auto& [stored, base] : cases) EXPECT_EQ(ArchiveEntryBaseName(stored), base) << stored;
}

// Only the frame is needed: the entries after the first file are never
// written (an archive of many large entries must not fill the disk).
TEST(KestruneFrameArchive, ExtractsTheFirstFileOnly) {
  ScratchFolder scratch;
  const std::string zip = scratch.file("pair.zip");
  // The folder entry "sub/" comes first but is skipped, so the first file entry is
  // "sub/first.fits", written as plain "first.fits".
  ASSERT_TRUE(WriteZip(zip, {{"sub/", ""}, {"sub/first.fits", "FIRST"}, {"second.fits", "SECOND"}}));
  const std::string out = scratch.path() + "out/";
  fs::create_directory(out);
  const ArchiveExtraction result = ExtractFrameArchive(zip, out);
  ASSERT_EQ(result.status, ArchiveStatus::Ok) << result.message;
  EXPECT_EQ(result.firstEntryPath, out + "first.fits");
  EXPECT_EQ(ReadFileBytes(out + "first.fits"), "FIRST");
  EXPECT_FALSE(fs::exists(out + "second.fits"));
  EXPECT_EQ(result.extractedPaths, (std::vector<std::string>{out + "first.fits"}));
  EXPECT_FALSE(fs::exists(out + "sub"));  // stored folders are not recreated
  // Exactly one entry in the folder shows that neither "sub" nor "second.fits" was written.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
}

TEST(KestruneFrameArchive, StoredPathsCannotLeaveTheFolder) {
  ScratchFolder scratch;
  const std::string absolute = scratch.path() + "absolute.fits";
  // Each stored name tries to leave the folder, by a parent step, by an absolute path, or by
  // climbing two levels after one step down; each one still lands in out under its base name.
  const std::pair<std::string, std::string> cases[] = {
      {"../evil.fits", "evil.fits"}, {absolute, "absolute.fits"}, {"a/../../deep.fits", "deep.fits"}};
  const std::string out = scratch.path() + "inner/out/";
  fs::create_directories(out);
  for (const auto& [stored, base] : cases) {
    const std::string zip = scratch.file("evil.zip");
    ASSERT_TRUE(WriteZip(zip, {{stored, "EVIL"}}));
    const ArchiveExtraction result = ExtractFrameArchive(zip, out);
    ASSERT_EQ(result.status, ArchiveStatus::Ok) << result.message;
    EXPECT_EQ(result.firstEntryPath, out + base) << stored;
    EXPECT_EQ(ReadFileBytes(out + base), "EVIL") << stored;
  }
  // Every place outside out that one of the stored names points at must stay absent.
  EXPECT_FALSE(fs::exists(scratch.path() + "inner/evil.fits"));
  EXPECT_FALSE(fs::exists(scratch.path() + "inner/deep.fits"));
  EXPECT_FALSE(fs::exists(scratch.path() + "deep.fits"));
  EXPECT_FALSE(fs::exists(absolute));
}

// An entry larger than the cap is refused before anything is written, and
// nothing of it is left behind.
TEST(KestruneFrameArchive, EntryLargerThanTheCapIsRefused) {
  ScratchFolder scratch;
  const std::string zip = scratch.file("large.zip");
  ASSERT_TRUE(WriteZip(zip, {{"frame.fits", std::string(4000, 'A')}}));
  const std::string out = scratch.path() + "out/";
  fs::create_directory(out);
  const struct {
    unsigned long long cap;
    bool accepted;
  } cases[] = {{3999, false}, {100, false}, {4000, true}};
  for (const auto& c : cases) {
    // The file is removed before each case so the existence check reflects only the call just
    // made.
    fs::remove(out + "frame.fits");
    const ArchiveExtraction result = ExtractFrameArchive(zip, out, c.cap);
    EXPECT_EQ(result.status, c.accepted ? ArchiveStatus::Ok : ArchiveStatus::CannotExtract) << c.cap;
    EXPECT_EQ(fs::exists(out + "frame.fits"), c.accepted) << c.cap;
    if (!c.accepted) {
      EXPECT_NE(result.message.find("larger than " + std::to_string(c.cap) + " bytes"), std::string::npos)
          << result.message;
    }
  }
  // The default cap holds the largest frame the reader accepts.
  EXPECT_GE(kMaxFrameEntryBytes, (1ULL << 28) * 4);
}

TEST(KestruneFrameArchive, SameBaseNameTwiceKeepsTheFirstEntry) {
  ScratchFolder scratch;
  const std::string zip = scratch.file("twice.zip");
  // Both entries reduce to the base name "frame.fits"; the bytes of the first one win.
  ASSERT_TRUE(WriteZip(zip, {{"a/frame.fits", "FROM-A"}, {"b/frame.fits", "FROM-B"}}));
  const ArchiveExtraction result = ExtractFrameArchive(zip, scratch.path());
  ASSERT_EQ(result.status, ArchiveStatus::Ok);
  EXPECT_EQ(ReadFileBytes(result.firstEntryPath), "FROM-A");
}

TEST(KestruneFrameArchive, FailuresAreReportedNotThrown) {
  ScratchFolder scratch;
  const std::string garbage = scratch.file("garbage.zip");
  // 300 bytes of 'x' have no zip structure, and a missing file fails the same way; an archive
  // holding only a folder entry opens but yields NoFileEntry.
  ASSERT_TRUE(kestrune_test::WriteFileBytes(garbage, std::string(300, 'x')));
  const std::string empty = scratch.file("empty.zip");
  ASSERT_TRUE(WriteZip(empty, {{"only/", ""}}));
  struct Case {
    std::string path;
    ArchiveStatus status;
    const char* messagePart;
  };
  const Case cases[] = {
      {garbage, ArchiveStatus::CannotOpen, "Cannot open archive"},
      {scratch.file("missing.zip"), ArchiveStatus::CannotOpen, "Cannot open archive"},
      {empty, ArchiveStatus::NoFileEntry, "holds no file"},
  };
  for (const Case& c : cases) {
    const ArchiveExtraction result = ExtractFrameArchive(c.path, scratch.path());
    EXPECT_EQ(result.status, c.status) << c.path;
    EXPECT_NE(result.message.find(c.messagePart), std::string::npos) << result.message;
    // Every failure message carries the archive path, so a log line names the archive at fault.
    EXPECT_NE(result.message.find(c.path), std::string::npos) << result.message;
  }
}

// A stored entry whose data no longer matches its CRC is not kept.
TEST(KestruneFrameArchive, DamagedFirstEntryIsRefusedAndRemoved) {
  ScratchFolder scratch;
  const std::string zip = scratch.file("damaged.zip");
  const std::string payload(4000, 'A');
  ASSERT_TRUE(WriteZip(zip, {{"frame.fits", payload}}));
  std::string bytes = ReadFileBytes(zip);
  // Deflated data of 4000 'A's is short; flip a byte in the middle of it.
  auto le16 = [&](size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  // The fixed part of the first entry's header is 30 bytes long, and the two lengths read here are
  // added to find where that entry's data starts.
  const size_t dataStart = 30 + le16(26) + le16(28);  // local header, name, extra field
  ASSERT_GT(bytes.size(), dataStart + 4);
  // XOR with a nonzero value is sure to change the byte, which damages the compressed data of the
  // only entry.
  bytes[dataStart + 2] = static_cast<char>(bytes[dataStart + 2] ^ 0x5a);
  ASSERT_TRUE(kestrune_test::WriteFileBytes(zip, bytes));
  const std::string out = scratch.path() + "out/";
  fs::create_directory(out);
  const ArchiveExtraction result = ExtractFrameArchive(zip, out);
  EXPECT_EQ(result.status, ArchiveStatus::CannotExtract);
  EXPECT_FALSE(result.message.empty());
  // A damaged entry leaves no partial file behind, even though writing may already have begun.
  EXPECT_FALSE(fs::exists(out + "frame.fits"));
}

}  // namespace
}  // namespace kestrune
