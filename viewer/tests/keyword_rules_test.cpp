// The keyword-correction rules, "Add OBJECT" and "ALFOSC convert" on a
// fixture header: rows and character offsets exactly as each rule states.
#include "viewer/core/keyword_rules.h"

#include <gtest/gtest.h>

#include <map>

#include "viewer/core/header_cards.h"

namespace vantreel {
namespace {

// Every row is a distinct "COMMENT row r", so a row moved by a rule shows where it came from (row
// 1 holding "COMMENT row 37" means it moved up 36), and rows a rule leaves alone can be compared
// with a copy.
std::vector<std::string> FixtureRows(int count) {
  std::vector<std::string> rows;
  for (int r = 0; r < count; ++r) rows.push_back("COMMENT row " + std::to_string(r));
  return rows;
}

// A loaded 3 x 2 image with BITPIX 16 whose pixels include -1 and -32768, the negative values the
// saturation rule raises; cardCount is the header length the rules check their rows against.
ViewerImage FixtureImage(int cardCount) {
  ViewerImage image;
  image.cardCount = cardCount;
  image.width = 3;
  image.height = 2;
  image.bitpix = 16;
  image.pixels = {-1, 5, -32768, 0, 7, 100};
  image.loaded = true;
  return image;
}

// A card whose character at `offset` starts `text`, blanks before it.
std::string At(const std::string& keyword, int offset, const std::string& text) {
  // resize pads the keyword with blanks up to offset, so At("COMMENT", 33, "21:34:56") is COMMENT,
  // 26 blanks, then the time starting at character 33.
  std::string card = keyword;
  card.resize(offset, ' ');
  return card + text;
}

// Each case sets a few rows, applies its rule with the object name "SA98" on a 150-card header and
// checks the rows listed in after; every other row must equal its text before the rule ran.
TEST(KeywordRules, EachRuleRewritesItsRowsAndOffsets) {
  struct Case {
    KeywordRule rule;
    std::map<int, std::string> before;  // rows set up (unpadded, as an edit leaves them)
    std::map<int, std::string> after;   // rows expected (compared padded to 80)
  };
  // Cases with an empty before (Rozhen2mSaturation, CtkKeywordCorrection) write their rows from
  // nothing; the OBJECT card of CtkKeywordCorrection carries the "SA98" passed to
  // ApplyKeywordRule.
  const Case cases[] = {
      {KeywordRule::Popraw,
       {{11, "DATE-OBS= '2008-07-10T21:34:56.'"}, {14, "EXPOSURE=                 30.0"}},
       {{11, "DATE-OBS= '2008-07-10T21:34:56."}, {14, "EXPTIME =                 30.0"}}},
      {KeywordRule::Bialkow,
       {{9, "DATE    = '10/07/2008'"}, {10, "TIME    = '21:34:56'"}},
       {{9, "DATE    = '10/07/2008'"}, {10, "TIME    = '21:34:56'"},
        {12, "DATE-OBS= '2008-07-10T21:34:56'"}}},
      {KeywordRule::AristarchosType1,
       {{142, "DATE    = 'x'"}, {143, "DATE-OBS= 'unknown'"}, {144, "DATE    = '10/07/2008T21:34:56'"}},
       {{142, "HE-DATE = 'x'"}, {143, "DATE-OBS= '2008-07-10T21:34:56'"},
        {144, "DATE    = '10/07/2008T21:34:56'"}}},
      {KeywordRule::AristarchosType2,
       {{132, "DATE    = 'x'"}, {133, "DATE-OBS= 'unknown'"}, {134, "DATE    = '10-07-2008 21:34:56'"}},
       {{132, "HE-DATE = 'x'"}, {133, "DATE-OBS= '2008-07-10T21:34:56'"}}},
      {KeywordRule::RozhenDateOrderOld,
       {{35, "DATE-OBS= '10.07.2008'"}},
       {{35, "DATE-OBS= '2008-07-10'"}}},
      {KeywordRule::DateObsEarlyRoz,  // an hour written as a blank and a digit
       {{11, "DATE-OBS= '10/07/2008'"}, {13, "UT      = ' 1:02:03'"}},
       {{11, "DATE-OBS= '2008-07-10T01:02:03'"}}},
      {KeywordRule::Rozhen2018,
       {{66, "DATE    = '2018-01-02'"}, {24, "EXPOSURE=                   60"}},
       {{66, "DATE-OBS= '2018-01-02'"}, {24, "EXPTIME =                   60"}}},
      {KeywordRule::Rozhen2mSaturation,
       {},
       {{5, "BSCALE  = +1.000000000000e+000"}, {6, "BZERO   = +3.276800000000e+004"}}},
      {KeywordRule::RozhenDateToDateObs,
       {{35, "DATE    = '2008-07-10T 1:02: 3'"}, {36, "DATE-END= 'x'"}, {40, "A"}, {41, "B"},
        {42, "CCDTEMP =  -100"}},
       {{35, "DATE-OBS= '2008-07-10T01:02:03'"}, {36, "DATE    = 'x'"}, {40, "UNKNOWN "},
        {41, "UNKNOWN "}, {42, "UNKNOWN =  -100"}}},
      {KeywordRule::DateToDateObs,
       {{11, "DATE-OBS= '2008-07-10'"}, {12, "TIME-OBS= '21:34:56'"}},
       {{11, "DATE-OBS= '2008-07-10T21:34:56'"}, {12, "TIME-OBS= '21:34:56'"}}},
      {KeywordRule::CtkKeywordCorrection,
       {},
       {{7, "OBJECT  = 'SA98'"}, {23, "FILTER  = 'R       '"}}},
      {KeywordRule::GunmaTime,
       {{37, "DATE    = '2009-01-01'"}},
       {{37, "DATE-OBS= '2009-01-01'"}}},
      {KeywordRule::LoianoTime,  // the old T[21] is kept in T[30] before the T
       {{7, "DATE-OBS= '2008-07-10'"}, {11, At("COMMENT", 33, "21:34:56")}},
       {{7, "DATE-OBS= '2008-07-10T21:34:56'"}}},
      {KeywordRule::Uh22TimeCorrection,
       {{22, "DATE-OBS= '2008-07-10'"}, {23, "UTSTART = ' 21:34:56 '"}},
       {{22, "DATE-OBS= '2008-07-10T21:34:56'"}}},
  };
  for (const Case& c : cases) {
    // The caption labels each failure, so the failing table row can be told apart.
    const char* name = KeywordRuleFor(c.rule).caption;
    std::vector<std::string> rows = FixtureRows(150);
    for (const auto& [r, text] : c.before) rows[r] = text;
    // Copied after the set-up, so a row that is set up but absent from after, such as row 134 for
    // AristarchosType2, must keep its set-up text.
    const std::vector<std::string> original = rows;
    ViewerImage image = FixtureImage(150);
    const HeaderEditResult result = ApplyKeywordRule(c.rule, rows, image, "SA98");
    ASSERT_EQ(result.status, HeaderEditStatus::Ok) << name;
    for (int r = 0; r < 150; ++r) {
      const auto expected = c.after.find(r);
      if (expected != c.after.end()) {
        // Both sides go through PadCard, so unpadded expected text matches a rule's output whether
        // or not the rule pads it to 80.
        EXPECT_EQ(PadCard(rows[r]), PadCard(expected->second)) << name << " row " << r;
      } else {
        EXPECT_EQ(PadCard(rows[r]), PadCard(original[r])) << name << " row " << r;
      }
    }
  }
}

// With 108 cards and END at row 99, rows 37 to 99 move up by 36 (37 to 1, 98 to 62, END to 63),
// while row 64 keeps its fixture text and row 99 still reads END.
TEST(KeywordRules, StellaMovesRowsUpBy36) {
  std::vector<std::string> rows = FixtureRows(108);
  rows[99] = "END";
  ViewerImage image = FixtureImage(108);
  ASSERT_EQ(ApplyKeywordRule(KeywordRule::StellaExtendedHeader, rows, image, "").status,
            HeaderEditStatus::Ok);
  EXPECT_EQ(rows[1], "COMMENT row 37");
  EXPECT_EQ(rows[62], "COMMENT row 98");
  EXPECT_EQ(rows[63], "END");  // the END card moves up and stays at its row too
  EXPECT_EQ(rows[64], "COMMENT row 64");
  EXPECT_EQ(rows[99], "END");
}

// Each negative 16-bit pixel gains 65536, so -1 becomes 65535 and -32768 becomes 32768; the others
// stay as they are and bzero becomes 32768.
TEST(KeywordRules, SaturationAddsToNegativePixelsAndSetsBzero) {
  std::vector<std::string> rows = FixtureRows(36);
  ViewerImage image = FixtureImage(36);
  ASSERT_EQ(ApplyKeywordRule(KeywordRule::Rozhen2mSaturation, rows, image, "").status,
            HeaderEditStatus::Ok);
  EXPECT_EQ(image.bzero, 32768.0f);
  EXPECT_EQ(image.pixels, (std::vector<float>{65535, 5, 32768, 0, 7, 100}));
}

// Each case gives a header too short for a row its rule touches; the rule must report that row and
// change no row and no pixel, and the message must name the file and the card counted from one,
// e.g. row 144 gives "card 145".
TEST(KeywordRules, RowsBeyondTheHeaderRefuseTheFile) {
  struct Case {
    KeywordRule rule;
    int cards;
    int row;  // the row reported
  };
  // DateToDateObs on 12 cards reports row 12, the first index past rows 0 to 11.
  const Case cases[] = {{KeywordRule::AristarchosType1, 72, 144},
                        {KeywordRule::StellaExtendedHeader, 72, 99},
                        {KeywordRule::Rozhen2018, 36, 66},
                        {KeywordRule::DateToDateObs, 12, 12}};
  for (const Case& c : cases) {
    std::vector<std::string> rows = FixtureRows(c.cards);
    const auto original = rows;
    ViewerImage image = FixtureImage(c.cards);
    const auto pixels = image.pixels;
    const HeaderEditResult r = ApplyKeywordRule(c.rule, rows, image, "X");
    EXPECT_EQ(r.status, HeaderEditStatus::RowBeyondHeader);
    EXPECT_EQ(r.row, c.row);
    EXPECT_EQ(rows, original);
    EXPECT_EQ(image.pixels, pixels);
    const std::string message = HeaderEditMessage(r, "night/a.fts", c.cards);
    EXPECT_NE(message.find("night/a.fts"), std::string::npos);
    EXPECT_NE(message.find("card " + std::to_string(c.row + 1)), std::string::npos) << message;
  }
}

// AddObjectCard puts the quoted name at row 18; AlfoscConvert on a 144-card header then leaves 108
// cards and writes NAXIS and both axis lengths of the 3 x 2 image at rows 2 to 4.
TEST(KeywordRules, AddObjectAndAlfoscConvert) {
  std::vector<std::string> rows = FixtureRows(108);
  ViewerImage image = FixtureImage(108);
  ASSERT_EQ(AddObjectCard(rows, image, "Unknown").status, HeaderEditStatus::Ok);
  EXPECT_EQ(rows[18], "OBJECT  = 'Unknown'");
  image.cardCount = 144;
  // resize fills rows 108 to 143 with "COMMENT" so that the rows and cardCount agree.
  rows.resize(144, "COMMENT");
  ASSERT_EQ(AlfoscConvert(rows, image).status, HeaderEditStatus::Ok);
  EXPECT_EQ(image.cardCount, 108);
  EXPECT_EQ(rows[2], "NAXIS   =                    2");
  EXPECT_EQ(rows[3], "NAXIS1  =                    3");
  EXPECT_EQ(rows[4], "NAXIS2  =                    2");

  // A 72-card header is refused as too short and keeps its rows and card count; an 18-card header
  // has no row 18, so AddObjectCard is refused.
  std::vector<std::string> small = FixtureRows(72);
  ViewerImage shortImage = FixtureImage(72);
  EXPECT_EQ(AlfoscConvert(small, shortImage).status, HeaderEditStatus::HeaderTooShort);
  EXPECT_EQ(shortImage.cardCount, 72);
  EXPECT_EQ(small, FixtureRows(72));
  std::vector<std::string> tiny = FixtureRows(18);
  EXPECT_EQ(AddObjectCard(tiny, FixtureImage(18), "X").status, HeaderEditStatus::RowBeyondHeader);
}

TEST(KeywordRules, CommandNamesAreUniqueAndFound) {
  // Looking up each rule's command name must give back that rule, which fails if two rules share a
  // name.
  for (const KeywordRuleInfo& info : KeywordRules()) {
    EXPECT_EQ(KeywordRuleByCommandName(info.commandName), info.rule);
  }
  EXPECT_EQ(KeywordRules().size(), 15u);
  EXPECT_EQ(KeywordRuleByCommandName("nonsense"), std::nullopt);
}

}  // namespace
}  // namespace vantreel
