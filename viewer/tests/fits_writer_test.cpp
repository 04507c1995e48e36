/*
 * Checks the FITS writing path: conversion of float pixels to stored 16-bit, 32-bit and float
 * values with BSCALE, BZERO and clipping, big-endian encoding, the texts of the cards the writer
 * makes, and the header rows Save and Save As produce. WriteFitsFile is then run on whole files,
 * which are read back with LoadFitsIntoImage and, through the test helpers, checked with
 * fitsverify and against astropy's values. File sizes, header padding, refusal of unknown BITPIX,
 * failed writes and kept permissions are checked on disk.
 */
#include "viewer/core/fits_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>

#include "viewer/core/header_cards.h"
#include "viewer/tests/test_fits_files.h"
#include "viewer/core/viewer_image.h"

namespace vantreel {
namespace {

using vantreel_test::Card;
using vantreel_test::MakeHeader;
using vantreel_test::ReadBytes;
using vantreel_test::ScratchFolder;
using vantreel_test::WriteFits;

// Each stored integer is (value - bzero) / bscale truncated toward zero and held to the type's
// range: 65536 with BZERO 32768 gives 32768, one past the 16-bit limit so clipped to 32767, but
// kept in 32 bits. NaN stores as 0 and the infinities as the limits.
TEST(StoredValues, ConversionTable) {
  struct Case {
    float value, bscale, bzero;
    int int16, int32;
  };
  const Case cases[] = {
      {40000, 1, 0, 32767, 40000},             // 16 bits clip, 32 bits hold it
      {2.9f, 1, 0, 2, 2},                       // truncation toward zero
      {-0.7f, 1, 0, 0, 0},
      {-2.9f, 1, 0, -2, -2},
      {200, 2, 0, 100, 100},                    // BSCALE divides
      {0, 1, 32768, -32768, -32768},            // BZERO shifts
      {65535, 1, 32768, 32767, 32767},
      {65536, 1, 32768, 32767, 32768},
      {4294967296.0f + 6.0f * 65536, 1, 0, 32767, 2147483647},  // clipped in 32 bits too
      {-40000, 1, 0, -32768, -40000},
      {2147483648.0f, 1, 0, 32767, 2147483647},
      {-2147483648.0f, 1, 0, -32768, -2147483647 - 1},  // the lowest 32-bit value fits
      {std::nanf(""), 1, 0, 0, 0},
      {INFINITY, 1, 0, 32767, 2147483647},
      {-INFINITY, 1, 0, -32768, -2147483647 - 1},
  };
  for (const Case& c : cases) {
    bool clipped16 = false, clipped32 = false;
    EXPECT_EQ(StoredInt16(c.value, c.bscale, c.bzero, &clipped16), c.int16) << c.value;
    EXPECT_EQ(StoredInt32(c.value, c.bscale, c.bzero, &clipped32), c.int32) << c.value;
    // clipped exactly when the limit was reached from beyond it
    const double q = std::trunc((static_cast<double>(c.value) - c.bzero) / c.bscale);
    EXPECT_EQ(clipped16, q > 32767 || q < -32768) << c.value;
    EXPECT_EQ(clipped32, q > 2147483647.0 || q < -2147483648.0) << c.value;
  }
  // Float storage is (value - bzero) / bscale without truncation: (65535 - 32768) / 1 = 32767 and
  // (201 - 1) / 2 = 100.
  EXPECT_FLOAT_EQ(StoredFloat(65535, 1, 32768), 32767.0f);
  EXPECT_FLOAT_EQ(StoredFloat(201, 2, 1), 100.0f);
}

TEST(EncodePixels, BigEndianBytes) {
  const float values[2] = {258, -2};
  std::vector<unsigned char> out;
  // Big-endian 16-bit: 258 is 0x0102 and -2 is 0xFFFE in two's complement. The 32-bit call writes
  // only the first value since its count is 1, and 1.0f is the IEEE pattern 3F 80 00 00 with the
  // high byte first.
  EncodePixels(values, 2, 16, 1, 0, out);
  EXPECT_EQ(out, (std::vector<unsigned char>{0x01, 0x02, 0xFF, 0xFE}));
  out.clear();
  EncodePixels(values, 1, 32, 1, 0, out);
  EXPECT_EQ(out, (std::vector<unsigned char>{0, 0, 0x01, 0x02}));
  out.clear();
  const float one = 1.0f;
  EncodePixels(&one, 1, -32, 1, 0, out);
  EXPECT_EQ(out, (std::vector<unsigned char>{0x3F, 0x80, 0, 0}));
}

TEST(HeaderCards, BitpixAndNaxisCardTexts) {
  // SaveBitpixCard carries a comment, while SaveAsBitpixCard has the value right-aligned in
  // columns 11 to 30 followed by four spaces.
  EXPECT_EQ(SaveBitpixCard(-32),
            "BITPIX  =                  -32 / Number of bits per data pixel");
  EXPECT_EQ(SaveAsBitpixCard(16), "BITPIX  =                   16    ");
  EXPECT_EQ(SaveAsBitpixCard(16).substr(10, 20), "                  16");
  EXPECT_EQ(NaxisCard(1, 4096), "NAXIS1  =                 4096");
  EXPECT_EQ(NaxisCard(2, 7), "NAXIS2  =                    7");
  // EndCard and PadCard give full 80-character cards, padding with spaces and cutting a
  // 90-character text to 80.
  EXPECT_EQ(EndCard(), "END" + std::string(77, ' '));
  EXPECT_EQ(PadCard("COMMENT ab"), "COMMENT ab" + std::string(70, ' '));
  EXPECT_EQ(PadCard(std::string(90, 'x')), std::string(80, 'x'));
}

TEST(HeaderCards, FindKeywordRowMatchesWholeKeyword) {
  const std::vector<std::string> rows = {"SIMPLE  =      T", "NAXIS   = 2", "NAXIS1  = 5",
                                         "NAXIS2  = 6", "NAXIS1  = 9"};
  // Matching is by whole keyword: NAXIS finds row 1, not an NAXIS1 row, the first NAXIS1 wins over
  // the one in row 4, and a count of 3 hides the NAXIS2 row.
  EXPECT_EQ(FindKeywordRow(rows, 5, "NAXIS1"), 2);
  EXPECT_EQ(FindKeywordRow(rows, 5, "NAXIS"), 1);
  EXPECT_EQ(FindKeywordRow(rows, 5, "NAXIS2"), 3);
  EXPECT_EQ(FindKeywordRow(rows, 3, "NAXIS2"), std::nullopt);
  EXPECT_EQ(FindKeywordRow(rows, 5, "BITPIX"), std::nullopt);
}

// Distinct placeholder rows ROW0, ROW1 and so on, so a test can see which row ended up where.
std::vector<std::string> Rows(int count) {
  std::vector<std::string> rows;
  for (int r = 0; r < count; ++r) rows.push_back("ROW" + std::to_string(r));
  return rows;
}

TEST(HeaderCards, SaveWithShortHeaderWritesOneBlockEndingInEnd) {
  // With a short header both 72 and 36 rows give one block of 36 cards: row 0, a fresh BITPIX card
  // in place of row 1, row 34 still in place and END last; cardCount becomes 36 through the
  // reference.
  for (int total : {72, 36}) {
    const auto rows = Rows(total);
    int cardCount = total;
    const auto cards = CardsForSave(rows, cardCount, 32, true);
    EXPECT_EQ(cardCount, 36) << total;
    ASSERT_EQ(cards.size(), 36u);
    EXPECT_EQ(cards[0], "ROW0");
    EXPECT_EQ(cards[1], SaveBitpixCard(32));
    EXPECT_EQ(cards[34], "ROW34");
    EXPECT_EQ(cards[35], EndCard());
  }
  const auto rows = Rows(72);
  int cardCount = 72;
  // Without the short header all 72 rows are kept, including those past the 36th, and the count is
  // unchanged.
  const auto full = CardsForSave(rows, cardCount, 16, false);
  EXPECT_EQ(cardCount, 72);
  ASSERT_EQ(full.size(), 72u);
  EXPECT_EQ(full[35], "ROW35");
  EXPECT_EQ(full[71], "ROW71");
}

TEST(HeaderCards, SaveAsSetsBitpixRowAndShortHeaderRow) {
  auto rows = Rows(72);
  int cardCount = 72;
  // PrepareRowsForSaveAs edits the rows themselves: row 1 gets the Save As BITPIX card and, for a
  // short header, row 35 a 30-character END row, while the returned cards cover only the first 36.
  const auto cards = PrepareRowsForSaveAs(rows, cardCount, -32, true);
  EXPECT_EQ(cardCount, 36);
  EXPECT_EQ(rows[1], SaveAsBitpixCard(-32));
  EXPECT_EQ(rows[35], "END" + std::string(27, ' '));
  EXPECT_EQ(rows[36], "ROW36");  // rows beyond the count stay in the grid
  ASSERT_EQ(cards.size(), 36u);
  EXPECT_EQ(cards[35], rows[35]);

  auto longRows = Rows(72);
  int longCount = 72;
  EXPECT_EQ(PrepareRowsForSaveAs(longRows, longCount, 16, false).size(), 72u);
  EXPECT_EQ(longRows[35], "ROW35");
}

// Loads `file`, applies Save As with `bitpix` and writes `out`; returns the image.
ViewerImage SaveAs(const std::filesystem::path& file, const std::filesystem::path& out, int bitpix,
                   bool shortHeader = false) {
  ViewerImage image;
  LoadResult loaded = LoadFitsIntoImage(file.string(), LoadOptions{}, image);
  EXPECT_EQ(loaded.status, LoadStatus::Ok);
  // The image takes the new BITPIX before writing, and the header is prepared from the loaded
  // cards with the count the load reported.
  image.bitpix = bitpix;
  const auto cards = PrepareRowsForSaveAs(loaded.cards, image.cardCount, bitpix, shortHeader);
  const WriteResult w = WriteFitsFile(out.string(), cards, image.pixels.data(), image.width,
                                      image.height, image.bitpix, image.bscale, image.bzero);
  EXPECT_EQ(w.status, WriteStatus::Ok) << w.detail;
  return image;
}

TEST(WriteFitsFile, RoundTripsWithScaleAndZeroThroughReaderAstropyAndFitsverify) {
  const auto folder = ScratchFolder("round-trip");
  const auto source = folder / "source.fts";
  // Stored 16-bit values; with BZERO 32768 and BSCALE 2 the image holds
  // 32768 + 2 * stored.
  const std::vector<double> stored = {-32768, -1000, -1, 0, 1, 2, 999, 32767, 12, -12, 5, 6};
  // A 12-pixel 16-bit frame; every loaded value is 32768 + 2 * stored, so -32768 loads as -32768
  // and 32767 as 98302.
  WriteFits(source, MakeHeader(16, 4, 3, {Card("BZERO", "             32768.0"),
                                          Card("BSCALE", "                 2.0")}),
            16, stored);
  std::vector<float> values;
  for (double s : stored) values.push_back(static_cast<float>(32768 + 2 * s));

  std::vector<std::filesystem::path> outputs;
  for (int bitpix : {16, 32, -32}) {
    const auto out = folder / ("out" + std::to_string(bitpix) + ".fts");
    outputs.push_back(out);
    const ViewerImage before = SaveAs(source, out, bitpix);
    EXPECT_EQ(before.pixels, values);

    // header + data, each padded to whole blocks
    const auto bytes = ReadBytes(out);
    // 12 pixels take 24 or 48 bytes, under one 2880-byte block, so each file is one header block
    // and one data block, 5760 bytes.
    const std::size_t dataBytes = 12 * (bitpix == 16 ? 2 : 4);
    EXPECT_EQ(bytes.size(), 2880u + (dataBytes + 2879) / 2880 * 2880) << bitpix;
    // The second 80-byte card of the written file is the BITPIX card Save As put in, padded to 80.
    EXPECT_EQ(std::string(bytes.begin() + 80, bytes.begin() + 160),
              PadCard(SaveAsBitpixCard(bitpix)));
    // Every byte after the pixel data up to the end of its block must be zero.
    for (std::size_t i = 2880 + dataBytes; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << i;

    ViewerImage back;
    ASSERT_EQ(LoadFitsIntoImage(out.string(), LoadOptions{}, back).status, LoadStatus::Ok);
    EXPECT_EQ(back.bitpix, bitpix);
    // floats are written as the physical values with BZERO 0 and BSCALE 1,
    // so this reader and astropy read the same numbers
    EXPECT_EQ(back.pixels, values) << bitpix;
    if (bitpix == -32) {
      EXPECT_EQ(back.bzero, 0.0f);
      EXPECT_EQ(back.bscale, 1.0f);
    }

    std::string report;
    EXPECT_EQ(vantreel_test::FitsverifyErrors(out, report), 0) << report;
  }
  // astropy's values for all three files must equal the physical values exactly, pixel by pixel.
  bool ok = false;
  const auto reference = vantreel_test::AstropyPixels(outputs, ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(reference.size(), 3u);
  for (const auto& row : reference) {
    ASSERT_EQ(row.size(), values.size());
    for (std::size_t i = 0; i < row.size(); ++i) EXPECT_EQ(row[i], values[i]) << i;
  }
}

TEST(WriteFitsFile, ClipsAndTruncatesAsReadBackByAstropy) {
  const auto folder = ScratchFolder("clip");
  const auto source = folder / "float.fts";
  // Float source values: 34440.6 and -40000 lie outside 16 bits and clip to 32767 and -32768,
  // counted as 2 clipped pixels; 2.9, -0.7 and -2.9 truncate toward zero to 2, 0 and -2.
  WriteFits(source, MakeHeader(-32, 5, 1), -32, {34440.6, 2.9, -0.7, -2.9, -40000});
  const auto out = folder / "short.fts";
  ViewerImage image;
  LoadResult loaded = LoadFitsIntoImage(source.string(), LoadOptions{}, image);
  ASSERT_EQ(loaded.status, LoadStatus::Ok);
  const auto cards = PrepareRowsForSaveAs(loaded.cards, image.cardCount, 16, false);
  const WriteResult w = WriteFitsFile(out.string(), cards, image.pixels.data(), 5, 1, 16, 1, 0);
  ASSERT_EQ(w.status, WriteStatus::Ok);
  EXPECT_EQ(w.clippedPixels, 2);
  EXPECT_EQ(ClippedPixelsMessage(w.clippedPixels, 16), "2 pixels outside the 16-bit range were clipped.");
  EXPECT_EQ(ClippedPixelsMessage(0, 16), "");
  ViewerImage back;
  ASSERT_EQ(LoadFitsIntoImage(out.string(), LoadOptions{}, back).status, LoadStatus::Ok);
  EXPECT_EQ(back.pixels, (std::vector<float>{32767, 2, 0, -2, -32768}));
  bool ok = false;
  const auto reference = vantreel_test::AstropyPixels({out}, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(reference[0], (std::vector<double>{32767, 2, 0, -2, -32768}));
  std::string report;
  EXPECT_EQ(vantreel_test::FitsverifyErrors(out, report), 0) << report;
}

TEST(WriteFitsFile, ShortHeaderFrom72CardsAndShortenedCardArePadded) {
  const auto folder = ScratchFolder("short-header");
  const auto source = folder / "long.fts";
  WriteFits(source, MakeHeader(16, 2, 2, {Card("OBJECT", "'SA98    '")}, 72), 16, {1, 2, 3, 4});
  ViewerImage image;
  LoadResult loaded = LoadFitsIntoImage(source.string(), LoadOptions{}, image);
  ASSERT_EQ(loaded.status, LoadStatus::Ok);
  ASSERT_EQ(image.cardCount, 72);
  // Card 6, at bytes 400 to 480 of the file, is replaced by a 10-character text, which the writer
  // must pad back to 80.
  loaded.cards[5] = "COMMENT ab";  // as the line editor leaves a shortened card
  const auto cards = CardsForSave(loaded.cards, image.cardCount, image.bitpix, true);
  EXPECT_EQ(image.cardCount, 36);
  const auto out = folder / "short.fts";
  ASSERT_EQ(WriteFitsFile(out.string(), cards, image.pixels.data(), 2, 2, 16, 1, 0).status,
            WriteStatus::Ok);
  const auto bytes = ReadBytes(out);
  // 36 cards fill one header block and the four 16-bit pixels one data block, 2 x 2880 bytes.
  EXPECT_EQ(bytes.size(), 2u * 2880);
  EXPECT_EQ(std::string(bytes.begin() + 400, bytes.begin() + 480), PadCard("COMMENT ab"));
  EXPECT_EQ(std::string(bytes.begin() + 35 * 80, bytes.begin() + 36 * 80), EndCard());
  ViewerImage back;
  ASSERT_EQ(LoadFitsIntoImage(out.string(), LoadOptions{}, back).status, LoadStatus::Ok);
  EXPECT_EQ(back.cardCount, 36);
  EXPECT_EQ(back.pixels, (std::vector<float>{1, 2, 3, 4}));
  std::string report;
  EXPECT_EQ(vantreel_test::FitsverifyErrors(out, report), 0) << report;
}

TEST(WriteFitsFile, HeaderWithoutWholeBlockIsPaddedWithBlankCards) {
  const auto folder = ScratchFolder("pad-header");
  const auto out = folder / "few.fts";
  const std::vector<std::string> cards = {"SIMPLE  =                    T", SaveBitpixCard(16),
                                          "NAXIS   =                    2", NaxisCard(1, 1),
                                          NaxisCard(2, 1), "END"};
  const float pixel = 5;
  ASSERT_EQ(WriteFitsFile(out.string(), cards, &pixel, 1, 1, 16, 1, 0).status, WriteStatus::Ok);
  const auto bytes = ReadBytes(out);
  ASSERT_EQ(bytes.size(), 2u * 2880);
  // Six cards take 480 bytes; the rest of the header block is spaces, and the single 16-bit pixel
  // 5 is written big-endian as 0, 5 at the start of the data block.
  EXPECT_EQ(std::string(bytes.begin() + 6 * 80, bytes.begin() + 2880), std::string(2880 - 480, ' '));
  EXPECT_EQ(bytes[2880], 0);
  EXPECT_EQ(bytes[2881], 5);
}

// A full block of rows with cards after END, and NAXIS2 missing: the writer
// adds NAXIS2 before END, and the cards after END must not spill into a
// second header block, or the pixels would be read from it.
TEST(WriteFitsFile, CardsAfterEndStayInTheEndBlock) {
  const auto folder = ScratchFolder("after-end");
  const auto out = folder / "after.fts";
  std::vector<std::string> cards = {"SIMPLE  =                    T", SaveBitpixCard(32),
                                    "NAXIS   =                    2", NaxisCard(1, 3), "END"};
  while (cards.size() < 36) cards.push_back("COMMENT left after END by an earlier program");
  const std::vector<float> pixels = {1, -2, 300000};
  ASSERT_EQ(WriteFitsFile(out.string(), cards, pixels.data(), 3, 1, 32, 1, 0).status, WriteStatus::Ok);
  // Two blocks in all: one for the header, one for the 12 bytes of three 32-bit pixels; 300000
  // needs the 32-bit range.
  EXPECT_EQ(ReadBytes(out).size(), 2u * 2880);
  ViewerImage back;
  ASSERT_EQ(LoadFitsIntoImage(out.string(), LoadOptions{}, back).status, LoadStatus::Ok);
  EXPECT_EQ(back.pixels, pixels);
}

TEST(WriteFitsFile, RefusesUnknownBitpixAndWritesNothing) {
  const auto folder = ScratchFolder("unknown-bitpix");
  const auto out = folder / "x.fts";
  const float pixel = 1;
  // Only 16, 32 and -32 are written in these tests; 0, 8, -64 and -16 are refused and no file
  // appears.
  for (int bitpix : {0, 8, -64, -16}) {
    EXPECT_EQ(WriteFitsFile(out.string(), {"SIMPLE"}, &pixel, 1, 1, bitpix, 1, 0).status,
              WriteStatus::UnknownBitpix);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

TEST(WriteFitsFile, FailedWriteKeepsOriginalAndLeavesNoTemporary) {
  const auto folder = ScratchFolder("failed-write");
  const float pixel = 1;
  // Missing folder: nothing can be created.
  EXPECT_EQ(WriteFitsFile((folder / "no" / "x.fts").string(), {"SIMPLE"}, &pixel, 1, 1, 16, 1, 0)
                .status,
            WriteStatus::CannotOpen);
  // A folder in the way: the file is written but cannot replace it.
  std::filesystem::create_directory(folder / "taken.fts");
  // The directory is given content, which must still be there after the failed write.
  std::ofstream(folder / "taken.fts" / "inside") << "keep";
  EXPECT_EQ(
      WriteFitsFile((folder / "taken.fts").string(), {"SIMPLE"}, &pixel, 1, 1, 16, 1, 0).status,
      WriteStatus::WriteFailed);
  EXPECT_TRUE(std::filesystem::exists(folder / "taken.fts" / "inside"));
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);  // no temporary left behind
}

TEST(WriteFitsFile, OverwriteKeepsPermissionBits) {
  const auto folder = ScratchFolder("permissions");
  const auto out = folder / "p.fts";
  std::ofstream(out) << "old";
  // 0640 is set on the old file; after the replace the new file must carry the same mode bits.
  std::filesystem::permissions(out, std::filesystem::perms(0640));
  const float pixel = 1;
  ASSERT_EQ(WriteFitsFile(out.string(), {"SIMPLE"}, &pixel, 1, 1, 16, 1, 0).status, WriteStatus::Ok);
  struct stat info{};
  ASSERT_EQ(::stat(out.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  // A one-card header still fills one block and the single pixel one data block.
  EXPECT_EQ(ReadBytes(out).size(), 2u * 2880);
}

}  // namespace
}  // namespace vantreel
