/*
 * Checks the Tycho-2 and GCVS readers and a write-then-read round trip of the truth file, using
 * files in the temp directory that are removed after each read.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "tools/demo_frames/source_catalogues.h"
#include "tools/demo_frames/truth_file.h"

namespace {

// The process id in the name keeps parallel test runs from sharing files.
std::filesystem::path TempPath(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("demo_frames_test_" + std::to_string(::getpid()) + "_" + name);
}

// Writes the low `bytes` bytes of v, least significant first; -123 in two bytes becomes 0x85 0xff.
void PutLe(std::string& out, long long v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

TEST(TychoCatalogue, DecodesLittleEndianRecordsAndIgnoresATrailingPiece) {
  std::string bytes;
  // RA 23.1861384 h, Dec +53.025842, pm -12.3 / 4.5 mas/yr, V 9.400, B-V 0.6
  PutLe(bytes, 231861384, 4);
  PutLe(bytes, 530258420, 4);
  PutLe(bytes, -123, 2);
  PutLe(bytes, 45, 2);
  PutLe(bytes, 9400, 2);
  PutLe(bytes, 6, 2);
  // A southern star with negative values in every field.
  PutLe(bytes, 5000000, 4);
  PutLe(bytes, -305000000, 4);
  // -32768, the smallest 16-bit value, must decode to -3276.8 and not to a positive number.
  PutLe(bytes, -32768, 2);
  PutLe(bytes, -1, 2);
  PutLe(bytes, -500, 2);
  PutLe(bytes, -3, 2);
  // Seven bytes, less than one record, which the reader must drop.
  bytes += "partial";
  const auto path = TempPath("tycho.cat");
  std::ofstream(path, std::ios::binary) << bytes;
  std::vector<demo::TychoStar> stars;
  std::string error;
  ASSERT_TRUE(demo::ReadTychoCatalogue(path.string(), stars, error)) << error;
  std::filesystem::remove(path);
  ASSERT_EQ(stars.size(), 2u);
  EXPECT_NEAR(stars[0].ra, 23.1861384, 1e-9);
  EXPECT_NEAR(stars[0].dec, 53.025842, 1e-9);
  EXPECT_NEAR(stars[0].pmRa, -12.3, 1e-9);
  EXPECT_NEAR(stars[0].pmDec, 4.5, 1e-9);
  EXPECT_NEAR(stars[0].vmag, 9.4, 1e-9);
  EXPECT_NEAR(stars[0].extra, 0.6, 1e-9);
  EXPECT_NEAR(stars[1].ra, 0.5, 1e-9);
  EXPECT_NEAR(stars[1].dec, -30.5, 1e-9);
  EXPECT_NEAR(stars[1].pmRa, -3276.8, 1e-9);
  EXPECT_NEAR(stars[1].pmDec, -0.1, 1e-9);
  EXPECT_NEAR(stars[1].vmag, -0.5, 1e-9);
  // The failing read must report the open failure in `error`.
  EXPECT_FALSE(demo::ReadTychoCatalogue(TempPath("missing").string(), stars, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST(GcvsList, StopsAtTheFirstIncompleteLine) {
  const auto path = TempPath("gcvs.cat");
  // The first line ends in CR LF; extraction with >> treats the CR as whitespace. The third line
  // has only three numbers, so reading stops there and the fourth line is never taken, leaving two
  // stars.
  std::ofstream(path) << "114484 23.1861384 53.025842 9.40\r\n"
                      << "7 1.5 -2.25 12.0\n"
                      << "8 1.5 -2.25\n"
                      << "9 2.0 3.0 4.0\n";
  std::vector<demo::GcvsStar> stars;
  std::string error;
  ASSERT_TRUE(demo::ReadGcvsList(path.string(), stars, error));
  std::filesystem::remove(path);
  ASSERT_EQ(stars.size(), 2u);
  EXPECT_EQ(stars[0].number, 114484);
  EXPECT_NEAR(stars[0].mag, 9.40, 1e-12);
  EXPECT_EQ(stars[1].number, 7);
  EXPECT_NEAR(stars[1].dec, -2.25, 1e-12);
}

TEST(TruthFile, RoundTripsAndRejectsMalformedRecords) {
  demo::Truth truth;
  truth.centreRa = 23.1866667;
  truth.centreDec = 53.0333333;
  truth.width = 1024;
  truth.height = 768;
  truth.pixelScale = 13.8;
  truth.rotation = 3.0;
  truth.mirrorX = true;
  truth.variables = {{"RT And", 23.1861384, 53.025842, 0.6289216, 8.97, 9.83},
                     {"Demo V1", 23.5, 52.5, 1.7632, 9.5, 9.8}};
  truth.frames = {{"rtand_001.fits", 2460563.812345, 1.5, -2.25, 2.6, 812.5}};
  const auto path = TempPath("truth.txt");
  std::string error;
  ASSERT_TRUE(demo::WriteTruthFile(path.string(), truth, error)) << error;
  demo::Truth back;
  ASSERT_TRUE(demo::ReadTruthFile(path.string(), back, error)) << error;
  // The tolerances set how much precision the written text must keep for each field.
  EXPECT_NEAR(back.centreRa, truth.centreRa, 1e-7);
  EXPECT_EQ(back.height, 768);
  EXPECT_TRUE(back.mirrorX);
  ASSERT_EQ(back.variables.size(), 2u);
  EXPECT_EQ(back.variables[0].name, "RT And");
  EXPECT_NEAR(back.variables[0].period, 0.6289216, 1e-7);
  EXPECT_NEAR(back.variables[1].faintMag, 9.8, 1e-3);
  ASSERT_EQ(back.frames.size(), 1u);
  EXPECT_EQ(back.frames[0].fileName, "rtand_001.fits");
  EXPECT_NEAR(back.frames[0].midJd, 2460563.812345, 1e-6);
  EXPECT_NEAR(back.frames[0].shiftY, -2.25, 1e-3);

  std::ofstream(path, std::ios::app) << "VARIABLE \"X\" 1.0 2.0\n";
  EXPECT_FALSE(demo::ReadTruthFile(path.string(), back, error));
  EXPECT_NE(error.find(":7:"), std::string::npos) << error;
  std::filesystem::remove(path);
}

}  // namespace
