/*
 * Tests the FITS reader: header reading in its two modes, pixel reading, conversion to float,
 * keyword lookup and value trimming. Files are built in memory from 80-character cards in
 * 2880-byte blocks, using the fits_test helpers, and are read through binary string streams, so
 * tellg shows exactly how far each reader went. The usual order is ReadFitsHeader, which fills a
 * FitsHeader and leaves the stream at the pixels, then ReadFitsPixels into a raw byte buffer, then
 * ConvertFitsPixels to float with BSCALE and BZERO. ReducerMode stops at the first header.
 * ViewerMode follows a data-less primary into the next header and records primaryBlocks.
 */
#include "common/fits_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>

#include "common/tests/fits_test_files.h"

namespace {

using fits::FitsHeader;
using fits::FitsReadMode;
using fits_test::BigEndian;
using fits_test::Card;
using fits_test::Header;
using fits_test::KeyCard;

// The stream holds its own copy of the bytes, so it outlives the argument; binary mode keeps every
// byte as stored.
std::istringstream Stream(const std::string& bytes) {
  return std::istringstream(bytes, std::ios::in | std::ios::binary);
}

// ---- header blocks and stream position ----

struct BlockCase {
  int cardsBeforeEnd;   // keyword cards written before END
  int expectedCards;
  int expectedOffset;   // stream position after the header
};

class HeaderBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(HeaderBlocks, ReadsWholeBlocksAndStopsAtPixels) {
  const BlockCase c = GetParam();
  // SIMPLE counts toward cardsBeforeEnd, so 35 means SIMPLE plus 34 COMMENT cards, then END.
  std::vector<std::string> cards = {KeyCard("SIMPLE", "T")};
  while (static_cast<int>(cards.size()) < c.cardsBeforeEnd) cards.push_back(KeyCard("COMMENT", "x"));
  cards.push_back(Card("END"));
  const std::string bytes = Header(cards) + "PIXELS";

  for (FitsReadMode mode : {FitsReadMode::ReducerMode, FitsReadMode::ViewerMode}) {
    auto in = Stream(bytes);
    FitsHeader h;
    EXPECT_EQ(fits::ReadFitsHeader(in, mode, h), fits::FitsStatus::Ok);
    // Only ViewerMode fills primaryBlocks, at 36 cards per block, so 72 cards give 2; the reducer
    // leaves it 0.
    const int expectedBlocks = mode == FitsReadMode::ReducerMode ? 0 : c.expectedCards / 36;
    EXPECT_EQ(h.primaryBlocks, expectedBlocks);
    EXPECT_EQ(h.cardCount, c.expectedCards);
    ASSERT_EQ(static_cast<int>(h.cards.size()), c.expectedCards);
    // The reader always stops on a whole block boundary, so the "PIXELS" bytes after the padding
    // remain unread.
    EXPECT_EQ(static_cast<int>(in.tellg()), c.expectedOffset);
    for (const std::string& card : h.cards) EXPECT_EQ(card.size(), 80u);
    // The blank cards after END are kept too.
    EXPECT_EQ(h.cards.back(), c.expectedCards == c.cardsBeforeEnd + 1 ? Card("END") : Card(""));
  }
}

// Worked cases: 35 cards plus END make exactly 36, which is one block and 2880 bytes. 36 cards
// plus END make 37, which needs a second block: 72 cards and 5760 bytes.
INSTANTIATE_TEST_SUITE_P(Fits, HeaderBlocks,
                         ::testing::Values(BlockCase{35, 36, 2880},   // END is the last card
                                           BlockCase{36, 72, 5760},   // END opens block two
                                           BlockCase{5, 36, 2880},    // END mid-block
                                           BlockCase{71, 72, 5760},   // END closes block two
                                           BlockCase{72, 108, 8640}));

TEST(FitsHeader, DefaultsWhenKeywordsAreMissing) {
  auto in = Stream(Header({KeyCard("SIMPLE", "T"), KeyCard("NAXIS", "0"), "END"}));
  FitsHeader h;
  // Filled in before the read, so the checks below prove every field is reset, not just the ones
  // whose keywords are present.
  h.bitpix = -32;  // stale values from an earlier read must not survive
  h.bscale = 3.0f;
  h.bzero = 9.0f;
  h.naxis1 = 7;
  ASSERT_EQ(fits::ReadFitsHeader(in, FitsReadMode::ReducerMode, h), fits::FitsStatus::Ok);
  EXPECT_EQ(h.bitpix, 16);
  EXPECT_EQ(h.bscale, 1.0f);
  EXPECT_EQ(h.bzero, 0.0f);
  EXPECT_EQ(h.naxis1, 0);
  EXPECT_EQ(h.naxis2, 0);
}

TEST(FitsHeader, TakesTheImageKeywords) {
  // The values are right-justified, left-justified, in exponent form and followed by "/ comment",
  // so each layout must parse.
  auto in = Stream(Header({KeyCard("SIMPLE", "T"), KeyCard("BITPIX", "                 -32 / float"),
                           KeyCard("NAXIS", "2"), KeyCard("NAXIS1", "                 640"),
                           KeyCard("NAXIS2", "480 / rows"), KeyCard("BSCALE", "  2.5E0"),
                           KeyCard("BZERO", "             32768.0 / offset"), "END"}));
  FitsHeader h;
  for (FitsReadMode mode : {FitsReadMode::ReducerMode, FitsReadMode::ViewerMode}) {
    // clear drops any state flags left by the previous pass so seekg can rewind; both modes then
    // read the same bytes into the same reused header.
    in.clear();
    in.seekg(0);
    ASSERT_EQ(fits::ReadFitsHeader(in, mode, h), fits::FitsStatus::Ok);
    EXPECT_EQ(h.bitpix, -32);
    EXPECT_EQ(h.naxis1, 640);
    EXPECT_EQ(h.naxis2, 480);
    EXPECT_FLOAT_EQ(h.bscale, 2.5f);
    EXPECT_FLOAT_EQ(h.bzero, 32768.0f);
  }
}

TEST(FitsHeader, NumberFormatsOfScaleCards) {
  // "3/4" gives 3 because the slash ends the number. Quoted text, an empty value and the logical T
  // are not numbers, so they leave the default 1.
  const std::pair<const char*, float> cases[] = {
      {"                 2.5", 2.5f}, {"2.5E0 / scale", 2.5f}, {"+1.5", 1.5f},   {"  -0.25", -0.25f},
      {"1.0D0", 1.0f},              {"32768.", 32768.0f},    {".5", 0.5f},     {"3/4", 3.0f},
      {"'text'", 1.0f},             {"", 1.0f},              {"       T", 1.0f}};
  for (const auto& [value, expected] : cases) {
    auto in = Stream(Header({KeyCard("SIMPLE", "T"), KeyCard("BSCALE", value), "END"}));
    FitsHeader h;
    ASSERT_EQ(fits::ReadFitsHeader(in, FitsReadMode::ReducerMode, h), fits::FitsStatus::Ok);
    EXPECT_EQ(h.bscale, expected) << "[" << value << "]";
  }
}

TEST(FitsHeader, FileCutInsideHeaderIsReadError) {
  const std::string full = Header({KeyCard("SIMPLE", "T"), KeyCard("BITPIX", "16"), KeyCard("NAXIS1", "4"),
                                   KeyCard("NAXIS2", "4"), "END"});
  const std::string noEnd = Header({KeyCard("SIMPLE", "T"), KeyCard("BITPIX", "16")});
  // The inputs are: empty, cut inside a card, one byte short of a block, a full block with no END,
  // and that block followed by part of a card.
  for (const std::string& bytes :
       {std::string(), full.substr(0, 100), full.substr(0, 2879), noEnd, noEnd + full.substr(0, 40)}) {
    for (FitsReadMode mode : {FitsReadMode::ReducerMode, FitsReadMode::ViewerMode}) {
      auto in = Stream(bytes);
      FitsHeader h;
      EXPECT_EQ(fits::ReadFitsHeader(in, mode, h), fits::FitsStatus::HeaderReadError) << bytes.size();
      // On failure the card list is left empty with count 0, so a later lookup cannot find stale
      // keywords.
      EXPECT_EQ(h.cardCount, 0);
      EXPECT_TRUE(h.cards.empty());
      EXPECT_FALSE(fits::FindFitsKeyword(h.cards, h.cardCount, "SIMPLE").has_value());
    }
  }
}

TEST(FitsHeader, ImpossibleDimensionsAreRefused) {
  // Negative sizes; 100000 x 100000 = 1e10 elements; a size too large for 64 bits; and 268435456 x
  // 2, which is twice the 16384 x 16384 maximum.
  const char* cases[][2] = {
      {"-5", "10"}, {"10", "-1"}, {"100000", "100000"},
      {"99999999999999999999", "1"}, {"268435456", "2"}};
  for (auto& c : cases) {
    for (FitsReadMode mode : {FitsReadMode::ReducerMode, FitsReadMode::ViewerMode}) {
      auto in = Stream(Header({KeyCard("SIMPLE", "T"), KeyCard("BITPIX", "16"), KeyCard("NAXIS", "2"),
                               KeyCard("NAXIS1", c[0]), KeyCard("NAXIS2", c[1]), "END"}));
      FitsHeader h;
      EXPECT_EQ(fits::ReadFitsHeader(in, mode, h), fits::FitsStatus::BadDimensions) << c[0] << " x " << c[1];
      std::vector<unsigned char> buffer;
      // ReadFitsPixels checks the dimensions itself, so given the refused sizes it also reports
      // BadDimensions and zero elements.
      const fits::FitsPixelRead read = fits::ReadFitsPixels(in, h.naxis1, h.naxis2, h.bitpix, buffer, true, true);
      EXPECT_EQ(read.status, fits::FitsStatus::BadDimensions);
      EXPECT_EQ(read.elements, 0);
    }
  }
  // The largest accepted image is exactly kMaxPixels elements.
  auto in = Stream(Header({KeyCard("NAXIS1", "16384"), KeyCard("NAXIS2", "16384"), "END"}));
  FitsHeader h;
  // 16384 x 16384 = 268435456 elements is accepted, and the reducer needs no SIMPLE card for it.
  EXPECT_EQ(fits::ReadFitsHeader(in, FitsReadMode::ReducerMode, h), fits::FitsStatus::Ok);
}

// The numbers a tool prints for each status, and a message of its own for
// every one of them.
TEST(FitsHeader, StatusCodesAndMessages) {
  const std::pair<fits::FitsStatus, int> cases[] = {{fits::FitsStatus::Ok, 0},
                                                    {fits::FitsStatus::HeaderReadError, -202},
                                                    {fits::FitsStatus::BadDimensions, -210},
                                                    {fits::FitsStatus::MissingPixelData, -211}};
  std::set<std::string> messages;
  for (const auto& [status, code] : cases) {
    EXPECT_EQ(fits::FitsStatusCode(status), code);
    messages.insert(fits::FitsStatusMessage(status));
  }
  // The set holds as many entries as there are cases only when every status has a distinct
  // message.
  EXPECT_EQ(messages.size(), std::size(cases));
}

// ---- the two-header rule of the viewer ----

std::string PrimaryWithoutData(int extraBlocks = 0) {
  // NAXIS 0 gives the primary no data. Each extra block adds 36 HISTORY cards, which pushes END
  // into the next block: 4 + 36 + 1 = 41 cards fill two blocks.
  std::vector<std::string> cards = {KeyCard("SIMPLE", "T"), KeyCard("BITPIX", "8"), KeyCard("NAXIS", "0"),
                                    KeyCard("EXTEND", "T")};
  for (int i = 0; i < extraBlocks * 36; ++i) cards.push_back(KeyCard("HISTORY", "x"));
  cards.push_back(Card("END"));
  return Header(cards);
}

std::string ImageExtension(bool withNaxis2) {
  std::vector<std::string> cards = {KeyCard("XTENSION", "'IMAGE   '"), KeyCard("BITPIX", "-32"),
                                    KeyCard("NAXIS", withNaxis2 ? "2" : "1"), KeyCard("NAXIS1", "3")};
  if (withNaxis2) cards.push_back(KeyCard("NAXIS2", "2"));
  cards.push_back(KeyCard("OBJECT", "'EXT'"));
  cards.push_back(Card("END"));
  return Header(cards);
}

TEST(FitsHeader, ViewerFollowsDatalessPrimaryIntoExtension) {
  struct Case {
    int primaryBlocks;
    bool withNaxis2;
    int naxis2;
  };
  for (Case c : {Case{1, true, 2}, Case{2, true, 2}, Case{1, false, 1}}) {
    // primaryBlocks - 1 extra blocks give a primary of primaryBlocks blocks. The extension always
    // fits in one block, so cardCount covers both headers.
    const std::string bytes = PrimaryWithoutData(c.primaryBlocks - 1) + ImageExtension(c.withNaxis2);
    auto in = Stream(bytes);
    FitsHeader h;
    EXPECT_EQ(fits::ReadFitsHeader(in, FitsReadMode::ViewerMode, h), fits::FitsStatus::Ok);
    EXPECT_EQ(h.primaryBlocks, c.primaryBlocks);
    EXPECT_EQ(h.bitpix, -32);
    EXPECT_EQ(h.naxis1, 3);
    // With NAXIS 1 and no NAXIS2 card, the viewer takes NAXIS2 as 1.
    EXPECT_EQ(h.naxis2, c.naxis2);
    // Example: a primary of 2 blocks gives 72 cards, plus 36 from the extension makes 108.
    EXPECT_EQ(h.cardCount, (c.primaryBlocks + 1) * 36);
    // No pixel data follows the extension, so reading its header takes the stream to the very end.
    EXPECT_EQ(static_cast<std::size_t>(in.tellg()), bytes.size());
  }

  // A data-less primary with nothing after it: the second header is missing.
  auto alone = Stream(PrimaryWithoutData());
  FitsHeader lone;
  EXPECT_EQ(fits::ReadFitsHeader(alone, FitsReadMode::ViewerMode, lone), fits::FitsStatus::HeaderReadError);
  EXPECT_EQ(lone.cardCount, 0);

  // The reducer stops at the primary's END.
  auto in = Stream(PrimaryWithoutData() + ImageExtension(true));
  FitsHeader h;
  EXPECT_EQ(fits::ReadFitsHeader(in, FitsReadMode::ReducerMode, h), fits::FitsStatus::Ok);
  // The reducer keeps BITPIX 8 and the absent NAXIS1 of the primary and never looks at the
  // extension.
  EXPECT_EQ(h.bitpix, 8);
  EXPECT_EQ(h.naxis1, 0);
  EXPECT_EQ(h.cardCount, 36);
  EXPECT_EQ(in.tellg(), 2880);
}

TEST(FitsHeader, ViewerReadsOneHeaderForAnImagePrimary) {
  // A one-dimensional primary image: one header, NAXIS2 becomes 1 for the
  // viewer and stays 0 for the reducer.
  const std::string bytes = Header({KeyCard("SIMPLE", "T"), KeyCard("BITPIX", "16"), KeyCard("NAXIS", "1"),
                                    KeyCard("NAXIS1", "5"), "END"}) +
                            ImageExtension(true);
  FitsHeader h;
  auto viewer = Stream(bytes);
  EXPECT_EQ(fits::ReadFitsHeader(viewer, FitsReadMode::ViewerMode, h), fits::FitsStatus::Ok);
  EXPECT_EQ(h.primaryBlocks, 1);
  EXPECT_EQ(h.cardCount, 36);
  EXPECT_EQ(h.bitpix, 16);
  EXPECT_EQ(h.naxis2, 1);
  auto reducer = Stream(bytes);
  EXPECT_EQ(fits::ReadFitsHeader(reducer, FitsReadMode::ReducerMode, h), fits::FitsStatus::Ok);
  EXPECT_EQ(h.naxis2, 0);
}

// ---- pixels ----

TEST(FitsPixels, ElementSizes) {
  // Only 16, -16, 32 and -32 have a size. 8, -64, 64 and 0 give 0, which the pixel tests treat as
  // unsupported.
  const int cases[][2] = {{16, 2}, {-16, 2}, {32, 4}, {-32, 4}, {8, 0}, {-64, 0}, {64, 0}, {0, 0}};
  for (auto& c : cases) EXPECT_EQ(fits::FitsElementSize(c[0]), c[1]) << c[0];
}

TEST(FitsPixels, SwapBytes) {
  unsigned char two[] = {1, 2, 3, 4, 5, 6};
  // The count is in elements, not bytes: 3 elements cover all 6 bytes here.
  fits::SwapBytes16(two, 3);
  EXPECT_EQ(std::vector<unsigned char>(two, two + 6), (std::vector<unsigned char>{2, 1, 4, 3, 6, 5}));
  unsigned char four[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  fits::SwapBytes32(four, 2);  // the ninth byte is not an element and stays
  EXPECT_EQ(std::vector<unsigned char>(four, four + 9),
            (std::vector<unsigned char>{4, 3, 2, 1, 8, 7, 6, 5, 9}));
}

struct ConvertCase {
  int bitpix;
  float bscale;
  float bzero;
  std::string big;  // stored big-endian element
  float expected;
};

TEST(FitsPixels, ConvertTable) {
  // Row 4: stored -3 with BSCALE 0.5 and BZERO 100 gives 100 + 0.5 * -3 = 98.5. BITPIX -16 reads
  // the bits as unsigned, so 40000 * 2 - 1 = 79999. The -32 rows return 1.5 despite BSCALE 2 and
  // BZERO 50, so float pixels are not scaled.
  const ConvertCase cases[] = {
      {16, 1.0f, 32768.0f, BigEndian<std::int16_t>({-32768}), 0.0f},
      {16, 1.0f, 32768.0f, BigEndian<std::int16_t>({32767}), 65535.0f},
      {16, 1.0f, 0.0f, BigEndian<std::int16_t>({-1234}), -1234.0f},
      {16, 0.5f, 100.0f, BigEndian<std::int16_t>({-3}), 98.5f},
      {-16, 1.0f, 0.0f, BigEndian<std::uint16_t>({65535}), 65535.0f},
      {-16, 2.0f, -1.0f, BigEndian<std::uint16_t>({40000}), 79999.0f},
      {32, 1.0f, 0.0f, BigEndian<std::int32_t>({-2000000}), -2000000.0f},
      {32, 2.0f, 10.0f, BigEndian<std::int32_t>({123456}), 246922.0f},
      {-32, 2.0f, 50.0f, BigEndian<float>({1.5f}), 1.5f},
      {-32, 1.0f, 0.0f, BigEndian<float>({-7.25e-3f}), -7.25e-3f},
  };
  for (const ConvertCase& c : cases) {
    auto in = Stream(c.big);
    std::vector<unsigned char> raw;
    // The last two arguments are allocate and swap; swapping turns the stored big-endian bytes
    // into host order before conversion.
    ASSERT_EQ(fits::ReadFitsPixels(in, 1, 1, c.bitpix, raw, true, true).elements, 1);
    const std::vector<float> out = fits::ConvertFitsPixels(raw.data(), 1, c.bitpix, c.bscale, c.bzero);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0], c.expected) << "bitpix " << c.bitpix;
  }
}

TEST(FitsPixels, EveryShortValueMatchesTheFormula) {
  // All 65536 stored values, for scalings that take the integer shortcut and
  // for ones that do not: each float must be bzero + bscale * value computed
  // in double and rounded once.
  std::vector<unsigned char> raw(65536 * 2);
  for (int v = 0; v < 65536; ++v) {
    const auto u = static_cast<std::uint16_t>(v);
    std::memcpy(&raw[2 * v], &u, 2);
  }
  // 8388608 is 2^24 and 3e7 is above it, so the sums leave the range where floats hold every
  // integer; there, rounding once and rounding twice can differ.
  const std::pair<float, float> scalings[] = {{1.0f, 0.0f},      {1.0f, 32768.0f}, {1.0f, -1000.0f},
                                              {1.0f, 8388608.0f}, {1.0f, 3e7f},    {1.0f, 0.5f},
                                              {0.1f, 3.25f},      {-2.0f, 1e6f}};
  for (int bitpix : {16, -16}) {
    for (const auto& [bscale, bzero] : scalings) {
      const std::vector<float> out = fits::ConvertFitsPixels(raw.data(), 65536, bitpix, bscale, bzero);
      ASSERT_EQ(out.size(), 65536u);
      for (int v = 0; v < 65536; ++v) {
        const double stored = bitpix == 16 ? static_cast<std::int16_t>(v) : v;
        const float expected = static_cast<float>(static_cast<double>(bzero) + static_cast<double>(bscale) * stored);
        // ASSERT ends the test at the first mismatch rather than reporting up to 65536 failures
        // per scaling.
        ASSERT_EQ(out[v], expected) << bitpix << " " << bscale << " " << bzero << " " << v;
      }
    }
  }
}

// Float pixels are copied bit for bit, into a new vector or a caller's
// buffer, whether the raw bytes are float-aligned or not (a NaN payload
// and a negative zero included).
TEST(FitsPixels, FloatPixelsAreCopiedAtAnyAlignment) {
  // The expected values are bit patterns rather than float literals so that a NaN payload and the
  // sign of zero compare exactly; comparing as floats would fail on NaN and treat both zeros as
  // equal.
  const std::vector<std::uint32_t> bits = {0x3fc00000u, 0x80000000u, 0x7fc01234u, 0xff800000u, 0x00000001u,
                                           0x4b800001u, 0xc2f6e979u};
  // Offsets 1 to 3 misalign the float data; the bytes are in host order, as after a swapped read.
  for (std::size_t offset : {0u, 1u, 2u, 3u}) {
    std::vector<unsigned char> block(offset + bits.size() * 4);
    std::memcpy(block.data() + offset, bits.data(), bits.size() * 4);
    const unsigned char* raw = block.data() + offset;
    const std::vector<float> copied = fits::ConvertFitsPixels(raw, bits.size(), -32, 2.0f, 5.0f);
    // Prefilled with 9 so any element left unwritten shows up.
    std::vector<float> into(bits.size(), 9.0f);
    fits::ConvertFitsPixelsInto(raw, bits.size(), -32, 2.0f, 5.0f, into.data());
    ASSERT_EQ(copied.size(), bits.size());
    for (std::size_t i = 0; i < bits.size(); ++i) {
      std::uint32_t a = 0, b = 0;
      std::memcpy(&a, &copied[i], 4);
      std::memcpy(&b, &into[i], 4);
      EXPECT_EQ(a, bits[i]) << "offset " << offset << " element " << i;
      EXPECT_EQ(b, bits[i]) << "offset " << offset << " element " << i;
    }
  }
}

TEST(FitsPixels, ConversionKeepsDoublePrecision) {
  // 16777217 is not a float; computing in float would lose the +1 before
  // BZERO pulls the value back into range.
  const std::string big = BigEndian<std::int32_t>({16777217});
  auto in = Stream(big);
  std::vector<unsigned char> raw;
  ASSERT_EQ(fits::ReadFitsPixels(in, 1, 1, 32, raw, true, true).elements, 1);
  EXPECT_EQ(fits::ConvertFitsPixels(raw.data(), 1, 32, 1.0f, -16777216.0f)[0], 1.0f);
}

TEST(FitsPixels, UnsupportedBitpixGivesZerosAndReadsNothing) {
  for (int bitpix : {8, -64, 64}) {
    const std::string bytes = Header({KeyCard("SIMPLE", "T"), KeyCard("BITPIX", std::to_string(bitpix)),
                                      KeyCard("NAXIS", "2"), KeyCard("NAXIS1", "4"), KeyCard("NAXIS2", "3"),
                                      "END"}) +
                              std::string(96, '\x7f');
    auto in = Stream(bytes);
    FitsHeader h;
    ASSERT_EQ(fits::ReadFitsHeader(in, FitsReadMode::ReducerMode, h), fits::FitsStatus::Ok);
    std::vector<unsigned char> raw;
    // For an unsupported type all 12 elements are reported, yet nothing is stored and the stream
    // stays at the end of the header; conversion then gives 12 zeros.
    EXPECT_EQ(fits::ReadFitsPixels(in, h.naxis1, h.naxis2, h.bitpix, raw, true, true).elements, 12);
    EXPECT_TRUE(raw.empty());
    EXPECT_EQ(in.tellg(), 2880);
    const std::vector<float> out = fits::ConvertFitsPixels(raw.data(), 12, h.bitpix, h.bscale, h.bzero);
    EXPECT_EQ(out, std::vector<float>(12, 0.0f)) << bitpix;
  }
}

TEST(FitsPixels, RowOrderAndSwapFlag) {
  // 3 x 2 image: element y*3+x holds 10*y+x.
  const std::string data = BigEndian<std::int16_t>({0, 1, 2, 10, 11, 12});
  auto in = Stream(data);
  std::vector<unsigned char> raw;
  ASSERT_EQ(fits::ReadFitsPixels(in, 3, 2, 16, raw, true, true).elements, 6);
  EXPECT_EQ(raw.size(), 12u);
  EXPECT_EQ(fits::ConvertFitsPixels(raw.data(), 6, 16, 1, 0), (std::vector<float>{0, 1, 2, 10, 11, 12}));

  // Without swapping the big-endian bytes stay as stored.
  auto again = Stream(data);
  ASSERT_EQ(fits::ReadFitsPixels(again, 3, 2, 16, raw, true, false).elements, 6);
  // Unswapped, the stored bytes 00 01 of the value 1 read as 256 on a little-endian host.
  EXPECT_EQ(fits::ConvertFitsPixels(raw.data(), 2, 16, 1, 0), (std::vector<float>{0, 256}));
}

TEST(FitsPixels, TruncatedDataIsCountedAndZeroFilled) {
  struct Case {
    int bitpix;
    std::string data;
    long long expectedElements;
  };
  const Case cases[] = {
      // half an element at the end
      {16, BigEndian<std::int16_t>({5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}) + "\x01", 15},
      {32, BigEndian<std::int32_t>({-9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), 12},
      {-32, BigEndian<float>({1, 2, 3, 4, 5, 6, 7, 8}), 8},  // exactly half is still read
  };
  for (const Case& c : cases) {
    for (bool allocate : {true, false}) {
      // A reused buffer full of an older image must not leak into the new one.
      std::vector<unsigned char> raw(4 * 4 * 4, 0xAB);
      auto in = Stream(c.data);
      const fits::FitsPixelRead read = fits::ReadFitsPixels(in, 4, 4, c.bitpix, raw, allocate, true);
      EXPECT_EQ(read.status, fits::FitsStatus::Ok);
      const long long got = read.elements;
      EXPECT_EQ(got, c.expectedElements);
      const std::size_t size = fits::FitsElementSize(c.bitpix);
      if (allocate) {
        // Only a fresh allocation is sized exactly; the 64-byte reused buffer is already big
        // enough.
        EXPECT_EQ(raw.size(), 16 * size);
      }
      for (std::size_t i = got * size; i < 16 * size; ++i) ASSERT_EQ(raw[i], 0) << i;
      const std::vector<float> out = fits::ConvertFitsPixels(raw.data(), 16, c.bitpix, 1, 0);
      for (std::size_t i = got; i < out.size(); ++i) EXPECT_EQ(out[i], 0.0f);
    }
  }
}

// Only a card whose keyword is exactly END ends the header: ENDTIME and
// END_EXPO are ordinary cards, and the keywords after them are read.
TEST(FitsHeader, OnlyTheKeywordEndEndsTheHeader) {
  const std::string file =
      Header({KeyCard("SIMPLE", "T"), KeyCard("BITPIX", "16"), KeyCard("NAXIS", "2"),
              KeyCard("NAXIS1", "3"), KeyCard("ENDTIME", "'21:03:15'"), KeyCard("END_EXPO", "60"),
              KeyCard("ENDER", "1"), KeyCard("NAXIS2", "2"), KeyCard("OBJECT", "'RT And'"), "END"}) +
      BigEndian<std::int16_t>({1, 2, 3, 4, 5, 6});
  for (FitsReadMode mode : {FitsReadMode::ReducerMode, FitsReadMode::ViewerMode}) {
    FitsHeader h;
    auto in = Stream(file);
    EXPECT_EQ(fits::ReadFitsHeader(in, mode, h), fits::FitsStatus::Ok);
    EXPECT_EQ(h.cardCount, 36);
    EXPECT_EQ(h.naxis1, 3);
    EXPECT_EQ(h.naxis2, 2);
    EXPECT_EQ(in.tellg(), 2880);
    // The value comes back without its quotes and padding.
    EXPECT_EQ(fits::FindFitsKeyword(h.cards, h.cardCount, "OBJECT"), "RT And");
    EXPECT_EQ(fits::FindFitsKeyword(h.cards, h.cardCount, "END_EXPO"), "60");
  }
  // The END card itself may carry nothing but blanks after its keyword field.
  for (const char* endCard : {"END", "END     ", "END                 x"}) {
    const std::vector<std::string> cards = {Card(endCard), KeyCard("LATE", "1")};
    EXPECT_FALSE(fits::FindFitsKeyword(cards, 2, "LATE").has_value()) << endCard;
  }
}

// A header claiming far more data than the file holds is refused before the
// pixel buffer is allocated: neither a fresh nor a reused buffer is touched.
TEST(FitsPixels, AbsentOrFarShortDataIsRefusedWithoutAllocating) {
  struct Case {
    int naxis1, naxis2, bitpix;
    std::string data;
  };
  const Case cases[] = {
      {16384, 16384, 16, ""},                                   // header-only file
      {16384, 16384, -32, std::string(2880, '\0')},            // one block of a 1 GiB image
      {4, 4, 16, BigEndian<std::int16_t>({1, 2, 3, 4, 5, 6, 7})},  // 7 of 16 elements
      // Unsupported types read nothing but would still become an image of
      // zeros as large as the claim: 1 byte per element for 8, 8 for -64.
      {16384, 16384, 8, std::string(2880, '\0')},
      {4, 3, -64, std::string(47, '\0')},
  };
  for (const Case& c : cases) {
    for (bool allocate : {true, false}) {
      std::vector<unsigned char> raw(8, 0xAB);
      auto in = Stream(c.data);
      EXPECT_EQ(fits::ReadFitsPixels(in, c.naxis1, c.naxis2, c.bitpix, raw, allocate, true).status,
                fits::FitsStatus::MissingPixelData)
          << c.naxis1 << " x " << c.naxis2 << " with " << c.data.size() << " bytes";
      // The buffer must come back unchanged, still 8 bytes of 0xAB, in both allocate modes.
      EXPECT_EQ(raw, std::vector<unsigned char>(8, 0xAB));
    }
  }
}

TEST(FitsPixels, ReusedBufferIsEnlargedWhenTooSmall) {
  std::vector<unsigned char> raw(2);
  auto in = Stream(BigEndian<std::int32_t>({1, 2, 3, 4}));
  // With allocate false and a 2-byte buffer, the reader grows the buffer to hold 4 x 4 bytes.
  EXPECT_EQ(fits::ReadFitsPixels(in, 2, 2, 32, raw, false, true).elements, 4);
  ASSERT_GE(raw.size(), 16u);
  EXPECT_EQ(fits::ConvertFitsPixels(raw.data(), 4, 32, 1, 0), (std::vector<float>{1, 2, 3, 4}));
}

// ---- keyword lookup and trimming ----

struct LookupCase {
  std::string card;
  std::string name;
  std::string expected;
};

TEST(FitsKeyword, ValueTable) {
  // A slash in an unquoted value with no blank before it stays part of the value ("12/05/04"),
  // unlike "10 / s". A doubled quote inside a string becomes one quote. DATE-OBS is cut after the
  // seconds. The name "UT" finds UT-START, so names match by prefix.
  const LookupCase cases[] = {
      {KeyCard("OBJECT", "'M 31    '"), "OBJECT", "M 31"},
      {KeyCard("EXPTIME", "                30.5 / exposure time [s]"), "EXPTIME", "30.5"},
      {KeyCard("DATE-OBS", "'2004-05-12T21:03:15.123' / start"), "DATE-OBS", "2004-05-12T21:03:15"},
      {KeyCard("DATE-OBS", "'2004-05-12'"), "DATE-OBS", "2004-05-12"},
      // A comment inside the 20-character window is not part of the value.
      {KeyCard("FILTER", "'r       ' / filter name"), "FILTER", "r"},
      {KeyCard("FILTER", "'V' / filter"), "FILTER", "V"},
      {KeyCard("EXPTIME", "10 / s"), "EXPTIME", "10"},
      {KeyCard("OBJECT", "'O''Neil ' / doubled quote"), "OBJECT", "O'Neil"},
      {KeyCard("OBJECT", "'a/b'"), "OBJECT", "a/b"},
      {KeyCard("OBJECT", "''"), "OBJECT", ""},
      {KeyCard("OBJECT", "'        '"), "OBJECT", ""},
      {KeyCard("OBS-DATE", "12/05/04"), "OBS-DATE", "12/05/04"},
      {KeyCard("SIMPLE", "                   T / conforms"), "SIMPLE", "T"},
      {KeyCard("UT-START", "'21:03:15'"), "UT", "21:03:15"},
      {KeyCard("COMMENT", "/ only a comment"), "COMMENT", ""},
      {Card("SHORT"), "SHORT", ""},
  };
  for (const LookupCase& c : cases) {
    // END is added after the card so that a count of 2 covers both.
    const std::vector<std::string> cards = {c.card, Card("END")};
    const auto value = fits::FindFitsKeyword(cards, 2, c.name);
    ASSERT_TRUE(value.has_value()) << c.card;
    EXPECT_EQ(*value, c.expected) << c.card;
  }
}

TEST(FitsKeyword, SearchOrderEndAndCount) {
  const std::vector<std::string> cards = {
      KeyCard("SIMPLE", "T"),        KeyCard("UT-START", "'first'"), KeyCard("UT", "'second'"),
      KeyCard("FILTER", "'B'"),      KeyCard("FILTER", "'V'"),       Card("END"),
      KeyCard("AFTEREND", "'late'"), Card("")};
  const int n = static_cast<int>(cards.size());
  EXPECT_EQ(fits::FindFitsKeyword(cards, n, "UT").value_or("?"), "first");  // first prefix match wins
  EXPECT_EQ(fits::FindFitsKeyword(cards, n, "FILTER").value_or("?"), "B");
  EXPECT_FALSE(fits::FindFitsKeyword(cards, n, "AFTEREND").has_value());
  EXPECT_FALSE(fits::FindFitsKeyword(cards, n, "MISSING").has_value());
  // Only the first cardCount cards count.
  EXPECT_FALSE(fits::FindFitsKeyword(cards, 3, "FILTER").has_value());
  EXPECT_FALSE(fits::FindFitsKeyword(cards, 0, "SIMPLE").has_value());
  // A count larger than the array is harmless.
  EXPECT_FALSE(fits::FindFitsKeyword({KeyCard("A", "1")}, 36, "B").has_value());
}

TEST(FitsKeyword, TrimTable) {
  // Blanks and quotes are stripped from both ends as one set, so "' ' '" becomes empty. Quotes
  // inside stay, doubled ones too, and so does the quote before " / filter". No comment is removed
  // here.
  const std::pair<std::string, std::string> cases[] = {
      {"''", ""},          {"'V'", "V"},       {"", ""},
      {"'", ""},           {" ", ""},          {"x", "x"},
      {"  'M 31'  ", "M 31"}, {"'V' / filter", "V' / filter"}, {"'a''b'", "a''b"},
      {"' ' '", ""},       {"ab ", "ab"},      {" 'x", "x"},
  };
  for (const auto& [input, expected] : cases) {
    std::string text = input;
    std::string& result = fits::TrimFitsValue(text);
    // The same string comes back by reference, trimmed in place.
    EXPECT_EQ(&result, &text);
    EXPECT_EQ(text, expected) << "[" << input << "]";
  }
}

}  // namespace
