/*
 * Tests how CheckFrameHeader reads the date, time, exposure and object from FITS header cards,
 * counts header errors, reports each line through a callback and finds the object's index in an
 * APC registry, and how MidExposureJulianDate turns an accepted result into a mid-exposure Julian
 * date and epoch. MakeHeader builds each header from synth::FormatCard cards. The tests compare
 * the returned error count, info.headerErrors, info.objectIndex and the exact text of every
 * reported line. ObjectNotFoundLine and FormatTimeLine are checked separately for their text.
 */
#include "reducer/reduction/frame_header.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/synthframe/synth_frame.h"

namespace kestrune {
namespace {

using synth::FitsCard;

fits::FitsHeader MakeHeader(const std::vector<FitsCard>& cards) {
  fits::FitsHeader header;
  // SIMPLE goes first because a FITS header must open with it.
  header.cards.push_back(synth::FormatCard({"SIMPLE", "T", false, ""}));
  for (const FitsCard& card : cards) header.cards.push_back(synth::FormatCard(card));
  // END closes the cards. Blank cards then pad the list to a multiple of 36, because a FITS header
  // fills whole 2880-byte blocks of 36 cards of 80 characters each.
  header.cards.push_back(std::string("END") + std::string(77, ' '));
  while (header.cards.size() % 36) header.cards.push_back(std::string(80, ' '));
  // cardCount counts the padded list, including END and the blank cards.
  header.cardCount = static_cast<int>(header.cards.size());
  return header;
}

// The order of these two entries matters: for the same object the expected "closest first" lists
// come out as M31, SA98 or SA98, M31.
std::vector<ApcRegistryEntry> Registry() {
  return {ApcRegistryEntry{"M31", "/apc/m31.apc", 0.7, 41.2},
          ApcRegistryEntry{"SA98", "/apc/sa98.apc", 6.8, -0.3}};
}

// Together these three cards make a complete header; each table case drops or replaces one of
// them.
const FitsCard kDate{"DATE-OBS", "2004-05-12", true, ""};
const FitsCard kTime{"TIME-OBS", "21:03:15", true, ""};
const FitsCard kObject{"OBJECT", "SA98", true, ""};
constexpr double kJd = 2453138.37725694;  // 2004-05-12 21:03:15

// errors is expected both as the return value and as info.headerErrors. objectIndex is -1 when no
// registry entry matches. jd is checked only when errors is 0.
struct HeaderCase {
  const char* what;
  std::vector<FitsCard> cards;
  std::vector<std::string> lines;
  int errors;
  int objectIndex;
  double jd;  // mid-exposure JD when accepted
};

TEST(CheckFrameHeader, HeaderTable) {
  // Every case ends with this summary line, even when errors came before it.
  const std::string ok = "Object:SA98, Filter: none, Exp. Time [s]: 0";
  // A half exposure moves the JD in days: EXPTIME 60 gives 30 s, so 30 / 86400 ≈ 0.000347 d. A
  // quoted non-numeric EXPTIME is ignored, while an unquoted nan or negative value is an error. A
  // missing OBJECT and its failed lookup count as one error together, and the lookup is
  // case-sensitive ('sa98' fails).
  const HeaderCase cases[] = {
      {"complete, no filter, no exposure", {kDate, kTime, kObject}, {ok}, 0, 1, kJd},
      {"filter and exposure moves the JD by half of it",
       {kDate, kTime, kObject, {"FILTER", "V", true, ""}, {"EXPTIME", "60.0", false, ""}},
       {"Object:SA98, Filter: V, Exp. Time [s]: 60"}, 0, 1, kJd + 30.0 / 86400.0},
      {"EXPOSURE when EXPTIME is absent", {kDate, kTime, kObject, {"EXPOSURE", "30.5", false, ""}},
       {"Object:SA98, Filter: none, Exp. Time [s]: 30.5"}, 0, 1, kJd + 15.25 / 86400.0},
      {"EXPTIME that is not a number", {kDate, kTime, kObject, {"EXPTIME", "long", true, ""}},
       {ok}, 0, 1, kJd},
      {"EXPTIME nan would give a NaN JD",
       {kDate, kTime, kObject, {"EXPTIME", "nan", false, ""}},
       {"HEADER ERROR: Exposure time 'nan' is not a finite, non-negative number!", ok}, 1, 1, 0},
      {"negative EXPOSURE",
       {kDate, kTime, kObject, {"EXPOSURE", "-30", false, ""}},
       {"HEADER ERROR: Exposure time '-30' is not a finite, non-negative number!", ok}, 1, 1, 0},
      {"no date", {kTime, kObject}, {"HEADER ERROR: Cannot find -date- keyword!", ok}, 1, 1, 0},
      {"no time", {kDate, kObject},
       {"HEADER ERROR: Cannot find -TIME-OBS- or -UT- keyword!", ok}, 1, 1, 0},
      {"OBS-DATE is read day first", {{"OBS-DATE", "12/05/04", true, ""}, kTime, kObject}, {ok}, 0, 1, kJd},
      {"UT-START through the UT prefix", {kDate, {"UT-START", "21:03:15", true, ""}, kObject}, {ok}, 0, 1, kJd},
      {"TIME-OBS wins over UT", {kDate, {"UT", "01:00:00", true, ""}, kTime, kObject}, {ok}, 0, 1, kJd},
      {"time inside DATE-OBS", {{"DATE-OBS", "2004-05-12T21:03:15", true, ""}, kObject}, {ok}, 0, 1, kJd},
      {"time keyword beats the time inside DATE-OBS",
       {{"DATE-OBS", "2004-05-12T01:00:00", true, ""}, kTime, kObject}, {ok}, 0, 1, kJd},
      {"unparsable date", {{"DATE-OBS", "yesterday", true, ""}, kTime, kObject},
       {"HEADER ERROR: Cannot read date value 'yesterday'!", ok}, 1, 1, 0},
      {"unparsable time", {kDate, {"TIME-OBS", "noon", true, ""}, kObject},
       {"HEADER ERROR: Cannot read time value 'noon'!", ok}, 1, 1, 0},
      {"month out of range", {{"DATE-OBS", "2004-13-12", true, ""}, kTime, kObject},
       {"HEADER ERROR: Cannot read date value '2004-13-12'!", ok}, 1, 1, 0},
      // Numbers beyond an int, or no day of a month: refused, never overflowed.
      {"day beyond an int", {{"DATE-OBS", "2020-12-2147483647", true, ""}, kTime, kObject},
       {"HEADER ERROR: Cannot read date value '2020-12-2147483647'!", ok}, 1, 1, 0},
      {"day-first year beyond an int", {{"OBS-DATE", "01/01/2147483647", true, ""}, kTime, kObject},
       {"HEADER ERROR: Cannot read date value '01/01/2147483647'!", ok}, 1, 1, 0},
      {"day 32", {{"DATE-OBS", "2004-05-32", true, ""}, kTime, kObject},
       {"HEADER ERROR: Cannot read date value '2004-05-32'!", ok}, 1, 1, 0},
      {"no OBJECT",
       {kDate, kTime},
       {"HEADER ERROR: Cannot find -OBJECT- keyword!", "OBJECT ERROR: Cannot find object in database!",
        "Looked up 'UNKNOWN' in /apc/; registered fields (closest first): M31, SA98",
        "Object:UNKNOWN, Filter: none, Exp. Time [s]: 0"},
       1, -1, 0},
      {"object not registered", {kDate, kTime, {"OBJECT", "sa98", true, ""}},
       {"OBJECT ERROR: Cannot find object in database!",
        "Looked up 'sa98' in /apc/; registered fields (closest first): SA98, M31",
        "Object:sa98, Filter: none, Exp. Time [s]: 0"},
       1, -1, 0},
      {"empty header",
       {},
       {"HEADER ERROR: Cannot find -date- keyword!", "HEADER ERROR: Cannot find -TIME-OBS- or -UT- keyword!",
        "HEADER ERROR: Cannot find -OBJECT- keyword!", "OBJECT ERROR: Cannot find object in database!",
        "Looked up 'UNKNOWN' in /apc/; registered fields (closest first): M31, SA98",
        "Object:UNKNOWN, Filter: none, Exp. Time [s]: 0"},
       3, -1, 0},
  };
  // Each case gets a fresh info and line list, and "/apc/" is the folder named in the not-found
  // line.
  for (const HeaderCase& c : cases) {
    std::vector<std::string> lines;
    FrameHeaderInfo info;
    const int errors =
        CheckFrameHeader(MakeHeader(c.cards), Registry(), info,
                         [&](const std::string& l) { lines.push_back(l); }, "/apc/");
    EXPECT_EQ(errors, c.errors) << c.what;
    EXPECT_EQ(info.headerErrors, c.errors) << c.what;
    EXPECT_EQ(info.objectIndex, c.objectIndex) << c.what;
    EXPECT_EQ(lines, c.lines) << c.what;
    // Every accepted case expects the same epoch to within 1e-7 year, including the cases with an
    // exposure.
    if (c.errors == 0) {
      double epoch = 0;
      // 2e-8 days is about 1.7 ms.
      EXPECT_NEAR(MidExposureJulianDate(info, epoch), c.jd, 2e-8) << c.what;
      EXPECT_NEAR(epoch, 2004.36541714, 1e-7) << c.what;
    }
  }
}

// DATE-OBS as FITS wrote it before 2000, "dd/mm/yy", is read (as 19yy), not
// refused.
TEST(CheckFrameHeader, OldFormDateObsIsRead) {
  FrameHeaderInfo old, iso;
  std::vector<std::string> lines;
  // The folder argument is left out here; the expected lines contain no not-found line, so its
  // default is never shown.
  EXPECT_EQ(CheckFrameHeader(MakeHeader({{"DATE-OBS", "12/05/98", true, ""}, kTime, kObject}), Registry(), old,
                             [&](const std::string& l) { lines.push_back(l); }),
            0);
  EXPECT_EQ(lines, std::vector<std::string>{"Object:SA98, Filter: none, Exp. Time [s]: 0"});
  CheckFrameHeader(MakeHeader({{"DATE-OBS", "1998-05-12", true, ""}, kTime, kObject}), Registry(), iso,
                   [](const std::string&) {});
  double oldEpoch = 0, isoEpoch = 0;
  // Exact equality: the old and ISO forms must reach the identical JD, not just a close one.
  EXPECT_EQ(MidExposureJulianDate(old, oldEpoch), MidExposureJulianDate(iso, isoEpoch));
  EXPECT_NEAR(MidExposureJulianDate(old, oldEpoch), kJd - 2192.0, 1e-8);  // six years earlier, two of them leap years
  EXPECT_EQ(oldEpoch, isoEpoch);
}

// OBS-DATE sets dayFirst, and the date is kept as its raw header text.
TEST(CheckFrameHeader, DayFirstFlagAndUnknownField) {
  FrameHeaderInfo info;
  CheckFrameHeader(MakeHeader({{"OBS-DATE", "12/05/04", true, ""}, kTime, kObject}), Registry(), info,
                   [](const std::string&) {});
  EXPECT_TRUE(info.dayFirst);
  EXPECT_EQ(info.date, "12/05/04");

  // Registering a field named UNKNOWN lets a frame with no OBJECT match it.
  auto registry = Registry();
  registry.push_back(ApcRegistryEntry{"UNKNOWN", "/apc/unknown.apc", 0, 0});
  std::vector<std::string> lines;
  // Zero errors are returned although the missing-OBJECT line is still reported, because the
  // lookup succeeds at index 2.
  EXPECT_EQ(CheckFrameHeader(MakeHeader({kDate, kTime}), registry, info,
                             [&](const std::string& l) { lines.push_back(l); }),
            0);
  EXPECT_EQ(info.objectIndex, 2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "HEADER ERROR: Cannot find -OBJECT- keyword!");
}

// The keyword lookup reads 19 characters of a quoted value; a longer OBJECT
// must be compared in full, or a field whose name is its first 19
// characters would be taken for it.
TEST(CheckFrameHeader, LongObjectIsComparedInFull) {
  // The first name is exactly the first 19 characters of the second, so a truncated comparison
  // would match entry 0 for entry 1's name.
  const std::vector<ApcRegistryEntry> registry = {
      ApcRegistryEntry{"NGC7000_NORTH_AMERI", "/apc/a.apc", 20.9, 44.3},
      ApcRegistryEntry{"NGC7000_NORTH_AMERICA_EAST", "/apc/b.apc", 21.0, 44.3},
      ApcRegistryEntry{"O'HARA_FIELD_WITH_A_LONG_NAME", "/apc/c.apc", 1.0, 2.0}};
  struct Case {
    std::string object;
    int index;
  } cases[] = {
      {"NGC7000_NORTH_AMERICA_EAST", 1},
      {"NGC7000_NORTH_AMERI", 0},
      {"NGC7000_NORTH_AMERICA_WEST", -1},
      {"O''HARA_FIELD_WITH_A_LONG_NAME", 2},  // a doubled quote is one quote
  };
  for (const Case& c : cases) {
    fits::FitsHeader header = MakeHeader({kDate, kTime, {"OBJECT", "", true, ""}});
    // The card is written by hand so that the value can be longer than 19 characters and hold a
    // doubled quote. Index 3 follows SIMPLE, DATE-OBS and TIME-OBS, and the resize pads it to the
    // 80-character card width.
    header.cards[3] = "OBJECT  = '" + c.object + "'";
    header.cards[3].resize(80, ' ');
    FrameHeaderInfo info;
    std::vector<std::string> lines;
    CheckFrameHeader(header, registry, info, [&](const std::string& l) { lines.push_back(l); });
    EXPECT_EQ(info.objectIndex, c.index) << c.object;
    ASSERT_FALSE(lines.empty());
    // The summary line names the registry entry when one is found, so the doubled quote must show
    // up as the single quote of entry 2. Otherwise it names the object as read.
    EXPECT_NE(lines.back().find("Object:" + (c.index >= 0 ? registry[static_cast<size_t>(c.index)].name
                                                          : std::string("NGC7000_NORTH_AMERICA_WEST")) +
                                ","),
              std::string::npos)
        << lines.back();
  }
}

// With no entries no lookup can succeed, so even a complete header gives one error, reported
// first.
TEST(CheckFrameHeader, EmptyRegistryRejectsEveryFrame) {
  FrameHeaderInfo info;
  std::vector<std::string> lines;
  EXPECT_EQ(CheckFrameHeader(MakeHeader({kDate, kTime, kObject}), {}, info,
                             [&](const std::string& l) { lines.push_back(l); }),
            1);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "OBJECT ERROR: Cannot find object in database!");
}

TEST(ObjectNotFoundLine, NamesTheFolderAndTheClosestFields) {
  // Twelve names, more than the ten the line lists.
  std::vector<ApcRegistryEntry> many;
  for (const char* name : {"SA98", "M31", "RT_AND", "NGC7000", "M13", "M92", "SA101", "SA104", "SA107",
                           "SA110", "SA113", "RTAND"})
    many.push_back(ApcRegistryEntry{name, std::string("/base/APCs/") + name + ".apc", 0, 0});
  struct Case {
    std::string object;
    std::vector<ApcRegistryEntry> registry;
    // An empty registry gives a different sentence. A larger one is cut to ten names, followed by
    // "..." and the total count.
    std::string line;
  } cases[] = {
      {"RTAnd", {}, "Looked up 'RTAnd' in /base/APCs/; no fields are registered there"},
      {"RTAnd", {many[0], many[1], many[11]},
       "Looked up 'RTAnd' in /base/APCs/; registered fields (closest first): RTAND, SA98, M31"},
      {"RTAnd", many,
       "Looked up 'RTAnd' in /base/APCs/; registered fields (closest first): RTAND, RT_AND, SA98, M31, "
       "M13, M92, SA101, SA104, SA107, SA110, ... (12 in all)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ObjectNotFoundLine(c.object, "/base/APCs/", c.registry), c.line);
}

// A JD with a fraction is printed with five decimals, and a whole-day JD with none. The epoch is
// printed with five decimals, and two spaces separate the parts.
TEST(FormatTimeLine, NumberFormats) {
  FrameHeaderInfo info;
  info.date = "2004-05-12";
  info.time = "21:03:15";
  EXPECT_EQ(FormatTimeLine(info, kJd, 2004.36541714),
            "UT: 21:03:15 2004-05-12  JD: 2453138.37726  (2004.36542)");
  EXPECT_EQ(FormatTimeLine(info, 2451545.0, 2000.00274), "UT: 21:03:15 2004-05-12  JD: 2451545  (2000.00274)");
}

}  // namespace
}  // namespace kestrune
