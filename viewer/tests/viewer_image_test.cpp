/*
 * Tests the core image loader and its helpers without any window. Each LoadFitsIntoImage test
 * writes files with MakeHeader and WriteFits into its own scratch folder and loads them into a
 * ViewerImage with chosen LoadOptions. It then checks the status, the cards returned in
 * LoadResult, the float pixels and the image's bookkeeping fields. Several tests load into an
 * image that already holds a picture, because raw buffer reuse and keeping the old picture after a
 * failure depend on what was loaded before.
 */
#include "viewer/core/viewer_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "viewer/tests/test_fits_files.h"

namespace vantreel {
namespace {

using vantreel_test::Card;
using vantreel_test::MakeHeader;
using vantreel_test::ScratchFolder;
using vantreel_test::WriteFits;

TEST(FileStepping, WrapsAroundAtBothEnds) {
  struct Case {
    int index, count, next, previous;
  };
  // {4, 5, 0, 3}: from the last of five files, next wraps to 0; with one file, both directions
  // stay at 0.
  const Case cases[] = {{0, 3, 1, 2}, {1, 3, 2, 0}, {2, 3, 0, 1}, {0, 1, 0, 0}, {4, 5, 0, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(NextFileIndex(c.index, c.count), c.next) << c.index << "/" << c.count;
    EXPECT_EQ(PreviousFileIndex(c.index, c.count), c.previous) << c.index << "/" << c.count;
  }
}

TEST(StatusTexts, SizeAndPosition) {
  EXPECT_EQ(FormatImageSize(2048, 1024), "2048x1024");
  // The index is zero-based and shown one-based: index 2 of 17 gives "3/17".
  EXPECT_EQ(FormatFilePosition(2, 17), "3/17");
}

TEST(LoadFitsIntoImage, ReadsScaledPixelsAndCards) {
  const auto folder = ScratchFolder("load-basic");
  const auto file = folder / "a.fts";
  const auto cards = MakeHeader(16, 3, 2, {Card("BZERO", "             32768.0"),
                                           Card("OBJECT", "'M 31    '")});
  // Signed 16-bit values plus BZERO 32768: -32768 gives 0, 32767 gives 65535, and 100 gives 32868.
  WriteFits(file, cards, 16, {-32768, -1, 0, 1, 32767, 100});
  ViewerImage image;
  const LoadResult r = LoadFitsIntoImage(file.string(), LoadOptions{}, image);
  ASSERT_EQ(r.status, LoadStatus::Ok);
  EXPECT_TRUE(image.loaded);
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.bitpix, 16);
  EXPECT_EQ(image.bzero, 32768.0f);
  // One block of 36 cards, END and the blank cards included, and r.cards returns all of them
  // unchanged.
  EXPECT_EQ(image.cardCount, 36);
  EXPECT_EQ(image.path, file.string());
  // For a file opened directly, the delete path is the file itself.
  EXPECT_EQ(image.deletePath, file.string());
  EXPECT_EQ(image.pixels, (std::vector<float>{0, 32767, 32768, 32769, 65535, 32868}));
  ASSERT_EQ(r.cards.size(), 36u);
  EXPECT_EQ(r.cards, cards);
}

TEST(LoadFitsIntoImage, KeepsAllCardsOfATwoBlockHeader) {
  const auto folder = ScratchFolder("load-72");
  const auto file = folder / "b.fits";
  // With 72 cards, END starts the second block, so both blocks must be read as header.
  const auto cards = MakeHeader(-32, 2, 2, {Card("EXPTIME", "                12.5")}, 72);
  // -32 stores the float bits, so 1.5 and -2.25 come back exactly.
  WriteFits(file, cards, -32, {1.5, -2.25, 3, 4});
  ViewerImage image;
  const LoadResult r = LoadFitsIntoImage(file.string(), LoadOptions{}, image);
  ASSERT_EQ(r.status, LoadStatus::Ok);
  EXPECT_EQ(image.cardCount, 72);
  EXPECT_EQ(r.cards.size(), 72u);
  EXPECT_EQ(image.pixels, (std::vector<float>{1.5f, -2.25f, 3, 4}));
}

TEST(LoadFitsIntoImage, AppliesAlwaysFlipsAndKeepsFileSize) {
  const auto folder = ScratchFolder("load-flip");
  const auto file = folder / "c.fts";
  WriteFits(file, MakeHeader(16, 3, 2), 16, {1, 2, 3, 4, 5, 6});
  struct Case {
    bool x, y;
    std::vector<float> expected;
  };
  // The rows are 1 2 3 and 4 5 6: X reverses each row, Y swaps the rows, and both together reverse
  // all six values.
  const Case cases[] = {{false, false, {1, 2, 3, 4, 5, 6}},
                        {true, false, {3, 2, 1, 6, 5, 4}},
                        {false, true, {4, 5, 6, 1, 2, 3}},
                        {true, true, {6, 5, 4, 3, 2, 1}}};
  for (const Case& c : cases) {
    ViewerImage image;
    LoadOptions options;
    options.alwaysFlipX = c.x;
    options.alwaysFlipY = c.y;
    ASSERT_EQ(LoadFitsIntoImage(file.string(), options, image).status, LoadStatus::Ok);
    EXPECT_EQ(image.pixels, c.expected) << c.x << c.y;
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
  }
}

TEST(LoadFitsIntoImage, SwabOffReadsBytesInFileOrder) {
  const auto folder = ScratchFolder("load-swab");
  const auto file = folder / "d.fts";
  WriteFits(file, MakeHeader(16, 2, 1), 16, {1, 2});
  ViewerImage image;
  LoadOptions options;
  options.swabBytes = false;
  ASSERT_EQ(LoadFitsIntoImage(file.string(), options, image).status, LoadStatus::Ok);
  // 256 and 512 are 0x0100 and 0x0200, that is, the big-endian bytes 00 01 and 00 02 taken low
  // byte first.
  EXPECT_EQ(image.pixels, (std::vector<float>{256, 512}));
}

TEST(LoadFitsIntoImage, UnsupportedBitpixGivesZeros) {
  const auto folder = ScratchFolder("load-bitpix8");
  const auto file = folder / "e.fts";
  // BITPIX 8 is written by hand because WriteFits has no 8-bit case; 2880 data bytes give a full
  // block for the 4x2 image.
  auto cards = MakeHeader(8, 4, 2);
  std::ofstream(file, std::ios::binary) << [&] {
    std::string s;
    for (auto& c : cards) s += c;
    return s + std::string(2880, '\x7f');
  }();
  ViewerImage image;
  ASSERT_EQ(LoadFitsIntoImage(file.string(), LoadOptions{}, image).status, LoadStatus::Ok);
  EXPECT_EQ(image.bitpix, 8);
  // The load still succeeds, but all eight pixels are zero instead of coming from the stored
  // bytes.
  EXPECT_EQ(image.pixels, std::vector<float>(8, 0.0f));
}

// A header-only file claiming a huge image is refused before its pixel
// buffer exists, whatever its pixel type; the image shown stays.
TEST(LoadFitsIntoImage, HeaderOnlyFileClaimingAHugeImageIsRefused) {
  const auto folder = ScratchFolder("load-header-only");
  ViewerImage image;
  const auto good = folder / "good.fts";
  {
    std::string s;
    for (auto& c : MakeHeader(8, 4, 2)) s += c;
    std::ofstream(good, std::ios::binary) << s + std::string(2880, '\x7f');
  }
  // The good image is the 4x2 all-zero BITPIX 8 picture, which each refusal below must leave in
  // place.
  ASSERT_EQ(LoadFitsIntoImage(good.string(), LoadOptions{}, image).status, LoadStatus::Ok);
  for (int bitpix : {16, -32, 8}) {
    const auto file = folder / ("huge" + std::to_string(bitpix) + ".fts");
    std::string s;
    // 16384 x 16384 gives the 268435456 pixels named in the message; the file ends after the
    // header, so none are present.
    for (auto& c : MakeHeader(bitpix, 16384, 16384)) s += c;
    std::ofstream(file, std::ios::binary) << s;
    const LoadResult result = LoadFitsIntoImage(file.string(), LoadOptions{}, image);
    EXPECT_EQ(result.status, LoadStatus::TruncatedPixels) << bitpix;
    EXPECT_NE(LoadFailureMessage(result, file.string()).find("0 of 268435456 pixels present"), std::string::npos)
        << bitpix;
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.pixels, std::vector<float>(8, 0.0f));
  }
}

// Loads a sequence of files into one image and checks when a new raw
// buffer is requested: only when the size or the raw byte size changes.
TEST(LoadFitsIntoImage, ReusesRawBufferOnlyForSameSizeAndPixelWidth) {
  const auto folder = ScratchFolder("load-reuse");
  struct Step {
    int bitpix, width, height;
    long long allocations;
  };
  // A new allocation happens when the width, height or byte size changes: 4x3 is 24 bytes at 2
  // bytes per pixel and 48 at 4; the 3x4 and 6x4 steps keep 48 bytes but change shape, so both
  // allocate.
  const Step steps[] = {
      {16, 4, 3, 1},   // first image always allocates
      {16, 4, 3, 1},   // same size and width: reused
      {-16, 4, 3, 1},  // other type, same bytes per pixel: reused
      {32, 4, 3, 2},   // wider pixels
      {-32, 4, 3, 2},  // same bytes
      {-32, 3, 4, 3},  // same bytes, other shape
      {16, 6, 4, 4},   // same bytes (48) as 3x4x4, other shape
      {16, 6, 4, 4},
  };
  ViewerImage image;
  int n = 0;
  for (const Step& s : steps) {
    const auto file = folder / ("f" + std::to_string(n++) + ".fts");
    std::vector<double> values(static_cast<std::size_t>(s.width) * s.height);
    // n has already been incremented, so the values run from n to size-1+n, and the last pixel
    // differs from step to step.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i + n);
    WriteFits(file, MakeHeader(s.bitpix, s.width, s.height), s.bitpix, values);
    ASSERT_EQ(LoadFitsIntoImage(file.string(), LoadOptions{}, image).status, LoadStatus::Ok);
    EXPECT_EQ(image.rawBufferAllocations, s.allocations) << "step " << n;
    // With no scaling cards, the last pixel must equal its stored value exactly.
    EXPECT_FLOAT_EQ(image.pixels.back(), static_cast<float>(values.size() - 1 + n)) << "step " << n;
  }
  EXPECT_EQ(image.previousWidth, 6);
  EXPECT_EQ(image.previousHeight, 4);
}

// A second file of the same size is converted into the pixels of the first
// (in slices on several threads): every pixel as a fresh load gives it.
TEST(LoadFitsIntoImage, SameSizeReloadConvertsEveryPixelLikeAFreshLoad) {
  const auto folder = ScratchFolder("load-same-size");
  struct Case {
    int bitpix;
    std::vector<std::string> scaling;
  };
  const Case cases[] = {
      {16, {Card("BZERO", "             32768.0")}},
      {16, {Card("BSCALE", "                 0.5"), Card("BZERO", "               100.25")}},
      {-16, {}},
      {32, {Card("BSCALE", "                 3.0")}},
      {-32, {}},
  };
  const int width = 613, height = 301;
  int n = 0;
  for (const Case& c : cases) {
    std::vector<double> first(static_cast<std::size_t>(width) * height);
    std::vector<double> second(first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
      first[i] = static_cast<double>(i % 1000);
      const double v = static_cast<double>((i * 7919) % 65536);
      // The second file's values: v - 32768 spans the signed 16-bit range, -16 takes v as an
      // unsigned value, and -32 gets non-integer values from v / 7 - 3000.
      second[i] = c.bitpix == -16 ? v : c.bitpix == -32 ? v / 7.0 - 3000.0 : v - 32768.0;
    }
    const auto fileA = folder / ("a" + std::to_string(n) + ".fts");
    const auto fileB = folder / ("b" + std::to_string(n) + ".fts");
    ++n;
    WriteFits(fileA, MakeHeader(c.bitpix, width, height, c.scaling), c.bitpix, first);
    WriteFits(fileB, MakeHeader(c.bitpix, width, height, c.scaling), c.bitpix, second);
    ViewerImage reused;
    ASSERT_EQ(LoadFitsIntoImage(fileA.string(), LoadOptions{}, reused).status, LoadStatus::Ok);
    ASSERT_EQ(LoadFitsIntoImage(fileB.string(), LoadOptions{}, reused).status, LoadStatus::Ok);
    ViewerImage fresh;
    ASSERT_EQ(LoadFitsIntoImage(fileB.string(), LoadOptions{}, fresh).status, LoadStatus::Ok);
    ASSERT_EQ(reused.pixels.size(), first.size());
    int mismatches = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
      // Compared bit for bit, so even a difference only in the sign of zero counts as a mismatch.
      if (std::memcmp(&reused.pixels[i], &fresh.pixels[i], sizeof(float)) != 0) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0) << "bitpix " << c.bitpix;
    // i = 1 and i = 2 store 7919 and 15838 before scaling, which shows the file does not hold one
    // constant value.
    EXPECT_NE(fresh.pixels[1], fresh.pixels[2]) << "bitpix " << c.bitpix;
  }
}

TEST(LoadFitsIntoImage, FailuresLeaveTheImageAsItWas) {
  const auto folder = ScratchFolder("load-fail");
  const auto good = folder / "good.fts";
  WriteFits(good, MakeHeader(16, 2, 2), 16, {1, 2, 3, 4});
  const auto text = folder / "notes.txt";
  std::ofstream(text) << "not a FITS file\n";
  const auto archive = folder / "frame.zip";
  std::ofstream(archive, std::ios::binary) << std::string("PK\x03\x04", 4) << std::string(100, 'x');
  const auto truncated = folder / "cut.fts";
  WriteFits(truncated, MakeHeader(16, 100, 100), 16, std::vector<double>(10000, 7.0), 5000);
  const auto absent = folder / "absent.fts";

  struct Case {
    std::filesystem::path file;
    LoadStatus status;
    const char* detail;
  };
  // The absent file's detail is empty, so for that case only the common prefix and the path are
  // really checked.
  const Case cases[] = {{absent, LoadStatus::CannotOpen, ""},
                        {text, LoadStatus::HeaderUnreadable, "no readable FITS header"},
                        {archive, LoadStatus::HeaderUnreadable, "no readable FITS header"}};
  for (const Case& c : cases) {
    ViewerImage image;
    // Each case starts from a fresh image that holds the good 2x2 file.
    ASSERT_EQ(LoadFitsIntoImage(good.string(), LoadOptions{}, image).status, LoadStatus::Ok);
    const LoadResult r = LoadFitsIntoImage(c.file.string(), LoadOptions{}, image);
    EXPECT_EQ(r.status, c.status) << c.file;
    EXPECT_EQ(image.pixels, (std::vector<float>{1, 2, 3, 4})) << c.file;
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.path, good.string());
    EXPECT_EQ(image.cardCount, 36);
    // 2x2 16-bit pixels take 8 raw bytes, and the failed load must not resize that buffer.
    EXPECT_EQ(image.rawBuffer.size(), 8u) << c.file;
    const std::string message = LoadFailureMessage(r, c.file.string());
    // rfind from position 0 tests that the message begins with this text.
    EXPECT_EQ(message.rfind("I/O Error! Unable to open file.", 0), 0u) << message;
    EXPECT_NE(message.find(c.file.string()), std::string::npos) << message;
    EXPECT_NE(message.find(c.detail), std::string::npos) << message;
  }
}

TEST(LoadFitsIntoImage, TruncatedFrameIsLoadedWithTheMissingPixelsZero) {
  const auto folder = ScratchFolder("load-truncated");
  const auto cut = folder / "cut.fts";
  // 100x100 16-bit pixels take 20000 bytes; cutting 5000 leaves 15000, which is 7500 pixels, with
  // no padding.
  WriteFits(cut, MakeHeader(16, 100, 100), 16, std::vector<double>(10000, 7.0), 5000);
  const auto full = folder / "full.fts";
  WriteFits(full, MakeHeader(16, 100, 100), 16, std::vector<double>(10000, 9.0));
  ViewerImage image;
  // the raw buffer of a full frame of the same size is reused: its old
  // bytes must not show through
  ASSERT_EQ(LoadFitsIntoImage(full.string(), LoadOptions{}, image).status, LoadStatus::Ok);
  const LoadResult r = LoadFitsIntoImage(cut.string(), LoadOptions{}, image);
  // A short frame still loads as Ok, flagged as truncated, with every pixel after the last one
  // read set to zero.
  ASSERT_EQ(r.status, LoadStatus::Ok);
  EXPECT_TRUE(r.truncated);
  EXPECT_EQ(r.elementsRead, 7500);
  EXPECT_EQ(r.elementsExpected, 10000);
  EXPECT_EQ(image.pixels[7499], 7.0f);
  EXPECT_EQ(image.pixels[7500], 0.0f);
  EXPECT_EQ(image.pixels[9999], 0.0f);
  EXPECT_EQ(image.path, cut.string());
}

TEST(LoadFitsIntoImage, LongPathsWork) {
  auto folder = ScratchFolder("load-long");
  for (int i = 0; i < 6; ++i) folder /= std::string(40, static_cast<char>('a' + i));
  std::filesystem::create_directories(folder);
  const auto file = folder / "image-with-a-rather-long-name.fits";
  // Six 40-character folders plus the file name push the path past 255 characters.
  ASSERT_GT(file.string().size(), 255u);
  WriteFits(file, MakeHeader(16, 1, 1), 16, {42});
  ViewerImage image;
  ASSERT_EQ(LoadFitsIntoImage(file.string(), LoadOptions{}, image).status, LoadStatus::Ok);
  EXPECT_EQ(image.pixels, std::vector<float>{42});
  EXPECT_EQ(image.path, file.string());
}

}  // namespace
}  // namespace vantreel
