/*
 * Tests ParsePhtText, which reads a photometry text file's header lines and star rows into a
 * PhtObservation and returns a PhtStatus. On failure it fills a detail message. PhtText builds
 * well-formed text from a field name, JD, dec, pixel scale and star rows. The tests change that
 * text to check both line endings, long labels, a missing line, loose row layout, broken input and
 * the accepted JD range.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "database/core/pht_reader.h"
#include "database/tests/test_support.h"

namespace morvane {
namespace {

using testing::PhtStar;
using testing::PhtText;

// Each star is ra, dec, mag and err; the first has many digits to show that full double precision
// survives, and a negative magnitude.
const std::vector<PhtStar> kStars = {{5.123456789012, -0.987654321098, -1.2345, 0.0123},
                                     {23.9, 89.5, 12.0, 0.5}};

TEST(MorvanePhtReader, ReadsTheReducersFormatWithCrLfAndLf) {
  // The same text must parse with CR LF and with bare LF line ends.
  for (const char* lineEnd : {"\r\n", "\n"}) {
    PhtObservation pht;
    std::string detail;
    ASSERT_EQ(ParsePhtText(PhtText("V_SA98", 2453123.456789, 60.0, 2.0, kStars, lineEnd), pht, &detail),
              PhtStatus::Ok)
        << detail;
    EXPECT_EQ(pht.field, "V_SA98");
    EXPECT_EQ(pht.nStars, 2);
    EXPECT_DOUBLE_EQ(pht.jd, 2453123.45678900);
    // Equinox, RA, rotation and astrometric error are values PhtText writes itself; only JD, dec
    // and pixel scale come from the arguments.
    EXPECT_DOUBLE_EQ(pht.equinox, 2004.31234567);
    EXPECT_DOUBLE_EQ(pht.ra, 5.5);
    EXPECT_DOUBLE_EQ(pht.dec, 60.0);
    EXPECT_DOUBLE_EQ(pht.rotation, 0.123456);
    EXPECT_DOUBLE_EQ(pht.pixScale, 2.0);
    EXPECT_DOUBLE_EQ(pht.astError, 0.25);
    ASSERT_EQ(pht.rows.size(), 2u);
    EXPECT_DOUBLE_EQ(pht.rows[0].ra, 5.123456789012);
    EXPECT_DOUBLE_EQ(pht.rows[0].dec, -0.987654321098);
    EXPECT_DOUBLE_EQ(pht.rows[0].mag, -1.2345);
    EXPECT_DOUBLE_EQ(pht.rows[0].err, 0.0123);
    EXPECT_DOUBLE_EQ(pht.rows[1].dec, 89.5);
  }
}

TEST(MorvanePhtReader, LongFieldLabelWithoutBlankAfterEquals) {
  std::string name = "V_AVERYLONGFIELDNAME_2";  // longer than 17 characters
  PhtObservation pht;
  // The header label is found even when the value runs straight on after '=' with no padding.
  ASSERT_EQ(ParsePhtText(PhtText(name, 2460000.5, 10.0, 1.0, kStars), pht), PhtStatus::Ok);
  EXPECT_EQ(pht.field, name);
  EXPECT_DOUBLE_EQ(pht.jd, 2460000.5);
}

TEST(MorvanePhtReader, MissingPixscaleLineLeavesZero) {
  std::string text = PhtText("V_A", 2453000.5, 30.0, 2.0, kStars);
  // This removes the whole PIXSCALE line, including its newline; the other header values and the
  // rows are still read.
  size_t at = text.find("PIXSCALE");
  text.erase(at, text.find('\n', at) + 1 - at);
  PhtObservation pht;
  ASSERT_EQ(ParsePhtText(text, pht), PhtStatus::Ok);
  EXPECT_EQ(pht.pixScale, 0.0);
  EXPECT_DOUBLE_EQ(pht.astError, 0.25);
  EXPECT_EQ(pht.rows.size(), 2u);
}

TEST(MorvanePhtReader, RowsAreAnySevenNumbersAndExtraTextIsIgnored) {
  std::string text = PhtText("V_A", 2453000.5, 30.0, 2.0, {});
  // The padded NSTARS line is replaced by a compact one, so the count need not sit at a fixed
  // column.
  const std::string countLine = "NSTARS                =                0";
  text.replace(text.find(countLine), countLine.size(), "NSTARS = 2");
  // Row items are read as one stream across line breaks, seven per row, with ra, dec, mag and err
  // as the first four. Here 1 to 7 form row 0 and 8 to 14 form row 1, so row 1 has ra 8 and err
  // 11; the words after the last needed number are ignored.
  text += "1.0 2.0 3.0\r\n 4.0 5 6 7 8.0 9.0 10 11 12 13 14 trailing words\r\n";
  PhtObservation pht;
  std::string detail;
  ASSERT_EQ(ParsePhtText(text, pht, &detail), PhtStatus::Ok) << detail;
  ASSERT_EQ(pht.rows.size(), 2u);
  EXPECT_EQ(pht.rows[1].ra, 8.0);
  EXPECT_EQ(pht.rows[1].err, 11.0);
}

TEST(MorvanePhtReader, RefusesBrokenFiles) {
  const std::string good = PhtText("V_A", 2453000.5, 30.0, 2.0, kStars);
  // Only the first occurrence of the text is replaced.
  auto replaced = [&](const std::string& what, const std::string& with) {
    std::string t = good;
    t.replace(t.find(what), what.size(), with);
    return t;
  };
  struct Case {
    const char* what;
    std::string text;
    PhtStatus status;
  };
  const Case cases[] = {
      {"empty", "", PhtStatus::BadHeader},
      {"no FIELD line", good.substr(good.find("NSTARS")), PhtStatus::BadHeader},
      {"no JD line", replaced("JD  ", "XX  "), PhtStatus::BadHeader},
      {"broken label", replaced("FIELD ROTATION", "FIELD ROTTION"), PhtStatus::BadHeader},
      {"text count", replaced("                2", "              two"), PhtStatus::BadHeader},
      {"negative count", replaced("                2", "               -2"), PhtStatus::BadHeader},
      {"non-numeric JD", replaced("2453000.50000000", "2453000.5000000x"), PhtStatus::BadHeader},
      {"fewer rows than NSTARS", good.substr(0, good.rfind("23.9")), PhtStatus::MissingRows},
      {"row cut short", good.substr(0, good.rfind(" 12.0000")), PhtStatus::MissingRows},
      {"non-numeric item", replaced("12.0000", "12.0O00"), PhtStatus::BadRow},
      // Observation times no frame can have: each would stretch the time
      // span of the field's period search without end.
      {"JD 0", PhtText("V_A", 0.0, 30.0, 2.0, kStars), PhtStatus::ImplausibleJd},
      {"JD not a number", PhtText("V_A", std::nan(""), 30.0, 2.0, kStars), PhtStatus::ImplausibleJd},
      {"JD infinite", PhtText("V_A", HUGE_VAL, 30.0, 2.0, kStars), PhtStatus::ImplausibleJd},
      {"JD negative", PhtText("V_A", -2453000.5, 30.0, 2.0, kStars), PhtStatus::ImplausibleJd},
      {"JD - 2450000", PhtText("V_A", 3000.5, 30.0, 2.0, kStars), PhtStatus::ImplausibleJd},
      {"JD below the range", PhtText("V_A", kMinPlausibleJd - 0.01, 30.0, 2.0, kStars), PhtStatus::ImplausibleJd},
      {"JD above the range", PhtText("V_A", kMaxPlausibleJd + 0.01, 30.0, 2.0, kStars), PhtStatus::ImplausibleJd},
  };
  for (const Case& c : cases) {
    PhtObservation pht;
    std::string detail;
    EXPECT_EQ(ParsePhtText(c.text, pht, &detail), c.status) << c.what;
    // Every refusal must explain itself in the detail text.
    EXPECT_FALSE(detail.empty()) << c.what;
  }
}

TEST(MorvanePhtReader, PlausibleJdRangeIncludesItsBounds) {
  // Both ends of the plausible range are accepted, and the JD is stored unchanged.
  for (double jd : {kMinPlausibleJd, 2453000.5, kMaxPlausibleJd}) {
    PhtObservation pht;
    std::string detail;
    EXPECT_EQ(ParsePhtText(PhtText("V_A", jd, 30.0, 2.0, kStars), pht, &detail), PhtStatus::Ok) << jd << detail;
    EXPECT_EQ(pht.jd, jd);
  }
  PhtObservation pht;
  std::string detail;
  ParsePhtText(PhtText("V_A", 0.0, 30.0, 2.0, kStars), pht, &detail);
  // The refusal detail quotes the accepted range.
  EXPECT_NE(detail.find("2200000 to 2600000"), std::string::npos) << detail;
}

}  // namespace
}  // namespace morvane
