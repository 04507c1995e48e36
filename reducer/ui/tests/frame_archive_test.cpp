/*
 * Checks the archive helpers against zips written on the fly in a scratch folder. The tests cover
 * the extension test, the reduction of stored names to base names and which entry counts as the
 * frame. They also check that no stored name escapes the target folder, and that open, empty and
 * CRC failures come back as status -1 with a message rather than as exceptions.
 */
#include "frame_archive.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_field.h"

namespace kestrune {
namespace {
namespace fs = std::filesystem;
using kestrune_test::ReadFileBytes;
using kestrune_test::ScratchFolder;
using kestrune_test::WriteZip;

TEST(KestruneFrameArchive, ExtensionTestIsExactAndCaseSensitive) {
  // Only the last extension matters and it must match exactly: "set.zip/frame.fit" ends in ".fit",
  // "zip" has no dot and "frame.zipx" is longer.
  const std::pair<const char*, bool> cases[] = {
      {"night/frame.zip", true},  {"frame.zfit", true},      {"frame.ZIP", false},
      {"frame.Zip", false},       {"frame.ZFIT", false},     {"frame.fits", false},
      {"frame.zip.fits", false},  {"set.zip/frame.fit", false}, {"zip", false},
      {"frame.zipx", false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(IsFrameArchive(path), expected) << path;
}

TEST(KestruneFrameArchive, EntryBaseNameDropsEveryFolderPart) {
  // Both separators count, so "..\\..\\win.fit" keeps "win.fit"; a name whose last part is "." or
  // ".." gives "", just like a folder entry.
  const std::pair<const char*, const char*> cases[] = {
      {"frame.fits", "frame.fits"},     {"a/b/frame.fits", "frame.fits"}, {"../evil.fits", "evil.fits"},
      {"/etc/passwd", "passwd"},        {"..\\..\\win.fit", "win.fit"},   {"dir/", ""},
      {"..", ""},                       {"a/..", ""},                     {".", ""},
  };
  for (const auto& [stored, base] : cases) EXPECT_EQ(ArchiveEntryBaseName(stored), base) << stored;
}

TEST(KestruneFrameArchive, ExtractsEveryFileAndNamesTheFirst) {
  ScratchFolder scratch;
  const std::string zip = scratch.file("pair.zip");
  // The folder entry "sub/" comes first but is passed over, so the first file entry,
  // "sub/first.fits", is the frame and lands in out without its folder part.
  ASSERT_TRUE(WriteZip(zip, {{"sub/", ""}, {"sub/first.fits", "FIRST"}, {"second.fits", "SECOND"}}));
  const std::string out = scratch.path() + "out/";
  fs::create_directory(out);
  const ArchiveExtraction result = ExtractFrameArchive(zip, out);
  ASSERT_EQ(result.status, 0) << result.message;
  EXPECT_EQ(result.firstEntryPath, out + "first.fits");
  EXPECT_EQ(ReadFileBytes(out + "first.fits"), "FIRST");
  EXPECT_EQ(ReadFileBytes(out + "second.fits"), "SECOND");
  EXPECT_EQ(result.extractedPaths, (std::vector<std::string>{out + "first.fits", out + "second.fits"}));
  EXPECT_FALSE(fs::exists(out + "sub"));  // stored folders are not recreated
}

TEST(KestruneFrameArchive, StoredPathsCannotLeaveTheFolder) {
  ScratchFolder scratch;
  const std::string zip = scratch.file("evil.zip");
  const std::string absolute = scratch.path() + "absolute.fits";
  // Three escape routes: a parent reference, an absolute path, and a parent reference hidden
  // behind a folder. Each must be flattened to its base name inside out.
  ASSERT_TRUE(WriteZip(zip, {{"../evil.fits", "EVIL"}, {absolute, "ABS"}, {"a/../../deep.fits", "DEEP"}}));
  const std::string out = scratch.path() + "inner/out/";
  fs::create_directories(out);
  const ArchiveExtraction result = ExtractFrameArchive(zip, out);
  ASSERT_EQ(result.status, 0) << result.message;
  EXPECT_EQ(result.firstEntryPath, out + "evil.fits");
  EXPECT_EQ(ReadFileBytes(out + "evil.fits"), "EVIL");
  EXPECT_EQ(ReadFileBytes(out + "absolute.fits"), "ABS");
  EXPECT_EQ(ReadFileBytes(out + "deep.fits"), "DEEP");
  EXPECT_FALSE(fs::exists(scratch.path() + "inner/evil.fits"));
  EXPECT_FALSE(fs::exists(scratch.path() + "inner/deep.fits"));
  EXPECT_FALSE(fs::exists(scratch.path() + "deep.fits"));
  EXPECT_FALSE(fs::exists(absolute));
}

TEST(KestruneFrameArchive, SameBaseNameTwiceKeepsTheFirstEntry) {
  ScratchFolder scratch;
  const std::string zip = scratch.file("twice.zip");
  // Both entries reduce to "frame.fits"; the test expects the file behind firstEntryPath to hold
  // the first entry's data.
  ASSERT_TRUE(WriteZip(zip, {{"a/frame.fits", "FROM-A"}, {"b/frame.fits", "FROM-B"}}));
  const ArchiveExtraction result = ExtractFrameArchive(zip, scratch.path());
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(ReadFileBytes(result.firstEntryPath), "FROM-A");
}

TEST(KestruneFrameArchive, FailuresAreReportedNotThrown) {
  ScratchFolder scratch;
  const std::string garbage = scratch.file("garbage.zip");
  // Three failures: 300 bytes that are not a zip, a path that does not exist, and an archive
  // holding only a folder entry. Each message must also name the archive path.
  ASSERT_TRUE(kestrune_test::WriteFileBytes(garbage, std::string(300, 'x')));
  const std::string empty = scratch.file("empty.zip");
  ASSERT_TRUE(WriteZip(empty, {{"only/", ""}}));
  struct Case {
    std::string path;
    const char* messagePart;
  };
  const Case cases[] = {
      {garbage, "Cannot open archive"},
      {scratch.file("missing.zip"), "Cannot open archive"},
      {empty, "holds no file"},
  };
  for (const Case& c : cases) {
    const ArchiveExtraction result = ExtractFrameArchive(c.path, scratch.path());
    EXPECT_EQ(result.status, -1) << c.path;
    EXPECT_NE(result.message.find(c.messagePart), std::string::npos) << result.message;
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
  // A ZIP local header is 30 bytes, followed by the file name and the extra field, whose lengths
  // are the little-endian 16-bit values at offsets 26 and 28; the sum is where the compressed data
  // begins.
  const size_t dataStart = 30 + le16(26) + le16(28);  // local header, name, extra field
  ASSERT_GT(bytes.size(), dataStart + 4);
  // XOR with a nonzero value always changes the byte, so the stored data is altered and no longer
  // matches the entry's CRC.
  bytes[dataStart + 2] = static_cast<char>(bytes[dataStart + 2] ^ 0x5a);
  ASSERT_TRUE(kestrune_test::WriteFileBytes(zip, bytes));
  const std::string out = scratch.path() + "out/";
  fs::create_directory(out);
  const ArchiveExtraction result = ExtractFrameArchive(zip, out);
  EXPECT_EQ(result.status, -1);
  EXPECT_FALSE(result.message.empty());
  // The refused first entry must not be left behind in out.
  EXPECT_FALSE(fs::exists(out + "frame.fits"));
}

}  // namespace
}  // namespace kestrune
