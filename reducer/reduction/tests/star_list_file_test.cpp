/*
 * Tests the binary star-list record format. One written record is a fixed 24-byte image, and a
 * file of whole records reads back field for field with a cut-off tail dropped. A missing file
 * reads as an empty list, and a stream too short for one record fails the read and leaves the
 * target record untouched.
 */
#include "reducer/reduction/star_list_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kestrune {
namespace {

TEST(StarListFile, RecordIsTwentyFourLittleEndianBytes) {
  std::ostringstream out(std::ios::binary);
  ASSERT_TRUE(WriteStarListRecord(out, StarListRecord{1.0f, -2.0f, 0.5f, 0.0f, 3.0f, 0.25f}));
  const std::string bytes = out.str();
  ASSERT_EQ(bytes.size(), 24u);
  // Six floats, each four bytes with the lowest byte first, in the order x, y, mag, err, fwhm,
  // shift as given to the record.
  const unsigned char expected[24] = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0,
                                      0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00,
                                      0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x80, 0x3E};
  for (int i = 0; i < 24; ++i)
    EXPECT_EQ(static_cast<unsigned char>(bytes[i]), expected[i]) << "byte " << i;
}

TEST(StarListFile, RoundTripAndTrailingPartialRecordIgnored) {
  // The process id in the file name keeps test processes that run at the same time from sharing
  // one temporary file.
  const auto path = std::filesystem::temp_directory_path() / ("kestrune_star_list_" + std::to_string(::getpid()) + ".tmp");
  const StarListRecord a{512.25f, 100.5f, -12.3456f, 0.0021f, 2.61f, 0.13f};
  const StarListRecord b{3.0f, 1024.75f, -7.5f, 0.031f, 1.9f, 0.0f};
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    WriteStarListRecord(out, a);
    WriteStarListRecord(out, b);
    // Five bytes are fewer than the 24 a record needs, so the reader must stop after the two whole
    // records.
    out.write("\x01\x02\x03\x04\x05", 5);  // an interrupted third record
  }
  const auto records = ReadStarListFile(path.string());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].x, a.x);
  EXPECT_EQ(records[0].y, a.y);
  EXPECT_EQ(records[0].mag, a.mag);
  EXPECT_EQ(records[0].err, a.err);
  EXPECT_EQ(records[0].fwhm, a.fwhm);
  EXPECT_EQ(records[0].shift, a.shift);
  EXPECT_EQ(records[1].y, b.y);
  EXPECT_EQ(records[1].mag, b.mag);
  std::filesystem::remove(path);
  // The file has just been removed, so this checks that a missing file gives an empty list rather
  // than an error.
  EXPECT_TRUE(ReadStarListFile(path.string()).empty());
}

TEST(StarListFile, ShortStreamLeavesRecordUnchanged) {
  // 23 zero bytes is one byte short of a record.
  std::istringstream in(std::string(23, '\0'), std::ios::binary);
  // The 9s are markers: had the failed read written anything, x or shift would no longer be 9.
  StarListRecord record{9, 9, 9, 9, 9, 9};
  EXPECT_FALSE(ReadStarListRecord(in, record));
  EXPECT_EQ(record.x, 9.0f);
  EXPECT_EQ(record.shift, 9.0f);
}

}  // namespace
}  // namespace kestrune
