/*
 * Checks the Tycho-2 line parser and the 16-byte record codec. Catalogue lines are built from
 * field values with the fixture helpers, then parsed and compared by star, kind or problem text.
 * Stars are also encoded, compared byte for byte, decoded and sorted. Expected V and B-V are
 * written as the JohnsonV and JohnsonBMinusV formulas, so each case shows its arithmetic.
 */
#include "reducer/catalogs/tycho2_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "reducer/catalogs/tests/catalogue_fixtures.h"

namespace kestrune {
namespace {

using kestrune_test::TychoFields;
using kestrune_test::TychoLineText;

// Equal BT and VT make the colour term vanish (V is 12.146, B-V is 0), so cases built on this
// isolate position and motion handling.
TychoFields Normal() {
  TychoFields f;
  f.mRAdeg = "2.31750494";
  f.mDEdeg = "2.23184345";
  f.pmRA = "-16.3";
  f.pmDE = "-9.0";
  f.bt = "12.146";
  f.vt = "12.146";
  f.raDeg = "2.31754222";
  f.deDeg = "2.23186444";
  return f;
}

TEST(TychoLine, StarsAreReadFieldByField) {
  struct Case {
    const char* what;
    TychoFields fields;
    double ra, dec, pmRa, pmDec, v;
    bool hasColour;
    double bMinusV;
  };
  std::vector<Case> cases;
  cases.push_back({"equal BT and VT", Normal(), 2.31750494, 2.23184345, -16.3, -9.0, 12.146, true, 0.0});
  {
    TychoFields f = Normal();
    f.bt = "10.600";
    f.vt = "9.800";
    f.hip = "12345";
    // BT - VT = 0.8, so V = 9.8 - 0.072 = 9.728 and B-V = 0.68; a filled HIP field leaves the
    // result unchanged.
    cases.push_back({"V and B-V from BT and VT", f, 2.31750494, 2.23184345, -16.3, -9.0, 9.8 - 0.09 * 0.8, true,
                     0.85 * 0.8});
  }
  {
    TychoFields f = Normal();
    // With one magnitude blank, V is the other one and no B-V is produced.
    f.bt = "";
    f.vt = "11.204";
    cases.push_back({"blank BT: V is VT", f, 2.31750494, 2.23184345, -16.3, -9.0, 11.204, false, 0.0});
  }
  {
    TychoFields f = Normal();
    f.bt = "12.300";
    f.vt = "";
    cases.push_back({"blank VT: V is BT", f, 2.31750494, 2.23184345, -16.3, -9.0, 12.3, false, 0.0});
  }
  {
    // Starts from default fields, so the mean position and motions are blank; pflag X reads the
    // observed-position columns and leaves both proper motions at 0.
    TychoFields f;
    f.pflag = 'X';
    f.bt = "11.000";
    f.vt = "10.500";
    f.raDeg = "123.45678901";
    f.deDeg = "-45.12345678";
    cases.push_back({"pflag X: observed position, no motion", f, 123.45678901, -45.12345678, 0.0, 0.0,
                     10.5 - 0.09 * 0.5, true, 0.85 * 0.5});
  }
  {
    TychoFields f = Normal();
    f.pflag = 'P';
    // Values at the edges: RA just below 360 and Dec just above -90 are accepted. A proper motion
    // of 3276.7 is read as is, because the parser range-checks only position and magnitude.
    f.mRAdeg = "359.99999999";
    f.mDEdeg = "-89.99999999";
    f.pmRA = "3276.7";
    f.pmDE = "-1234.5";
    cases.push_back({"pflag P: mean position", f, 359.99999999, -89.99999999, 3276.7, -1234.5, 12.146, true, 0.0});
  }

  for (const Case& c : cases) {
    const TychoLine parsed = ParseTychoLine(TychoLineText(c.fields));
    ASSERT_EQ(parsed.kind, TychoLineKind::Star) << c.what << ": " << parsed.problem;
    EXPECT_DOUBLE_EQ(parsed.star.raDegrees, c.ra) << c.what;
    EXPECT_DOUBLE_EQ(parsed.star.decDegrees, c.dec) << c.what;
    EXPECT_DOUBLE_EQ(parsed.star.pmRa, c.pmRa) << c.what;
    EXPECT_DOUBLE_EQ(parsed.star.pmDec, c.pmDec) << c.what;
    EXPECT_NEAR(parsed.star.v, c.v, 1e-12) << c.what;
    // ASSERT stops the test before *bMinusV is read when the colour is missing.
    ASSERT_EQ(parsed.star.bMinusV.has_value(), c.hasColour) << c.what;
    if (c.hasColour) {
      EXPECT_NEAR(*parsed.star.bMinusV, c.bMinusV, 1e-12) << c.what;
    }
  }
}

TEST(TychoLine, NoMagnitudeAndDamagedLines) {
  TychoFields noMagnitude = Normal();
  // With both magnitudes blank the line is well formed but has nothing to write, which is not
  // Damaged.
  noMagnitude.bt = noMagnitude.vt = "";
  EXPECT_EQ(ParseTychoLine(TychoLineText(noMagnitude)).kind, TychoLineKind::NoMagnitude);

  struct Case {
    const char* what;
    std::string line;
    const char* problem;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", "", "too short"});
  // 120 characters reach past the proper motions but not the 178 the parser needs.
  cases.push_back({"cut after the proper motions", TychoLineText(Normal()).substr(0, 120), "too short"});
  {
    std::string line = TychoLineText(Normal());
    // Index 27 is the 1-based column 28, the '|' after the mean RA.
    line[27] = ' ';
    cases.push_back({"separator missing", line, "column 28"});
  }
  {
    TychoFields f = Normal();
    f.pflag = 'Q';
    cases.push_back({"unknown pflag", TychoLineText(f), "pflag"});
  }
  {
    TychoFields f = Normal();
    f.mRAdeg = "2.3175x494";
    // The 'x' makes the field unreadable, which the parser reports in the same message as a blank
    // mean coordinate; each expected problem is only a substring of that message.
    cases.push_back({"letters in the RA", TychoLineText(f), "mean position"});
  }
  {
    TychoFields f = Normal();
    f.mRAdeg = "";
    cases.push_back({"blank mean RA without pflag X", TychoLineText(f), "mean position"});
  }
  {
    TychoFields f = Normal();
    f.pmDE = "";
    cases.push_back({"blank motion with a mean position", TychoLineText(f), "proper motions"});
  }
  {
    TychoFields f;
    f.pflag = 'X';
    f.vt = "10.000";
    cases.push_back({"pflag X without observed position", TychoLineText(f), "observed position"});
  }
  {
    TychoFields f = Normal();
    f.mDEdeg = "95.00000000";
    cases.push_back({"declination beyond the pole", TychoLineText(f), "out of range"});
  }
  {
    TychoFields f = Normal();
    // A letter O in place of a zero is unreadable rather than blank, so the line is Damaged, not
    // NoMagnitude.
    f.vt = "1O.000";
    cases.push_back({"letter O in VT", TychoLineText(f), "BT or VT"});
  }
  for (const Case& c : cases) {
    const TychoLine parsed = ParseTychoLine(c.line);
    EXPECT_EQ(parsed.kind, TychoLineKind::Damaged) << c.what;
    EXPECT_NE(parsed.problem.find(c.problem), std::string::npos) << c.what << ": " << parsed.problem;
  }
}

TEST(TychoRecord, LittleEndianFieldsInTheirUnits) {
  TychoStar star;
  star.raDegrees = 15.0;  // 1 h
  star.decDegrees = -1.5;
  star.pmRa = -16.3;
  star.pmDec = 9.0;
  star.v = 9.728;
  star.bMinusV = 0.68;
  TychoRecord record{};
  // 15 degrees is 1 h, i.e. 10000000 units of 1e-7 h. B-V 0.68 becomes round(6.8) = 7, which is
  // why it decodes as 0.7.
  ASSERT_TRUE(EncodeTychoRecord(star, record));
  // int32 10000000, int32 -15000000, int16 -163, 90, 9728, 7.
  const TychoRecord expected = {0x80, 0x96, 0x98, 0x00, 0x40, 0x1e, 0x1b, 0xff,
                                0x5d, 0xff, 0x5a, 0x00, 0x00, 0x26, 0x07, 0x00};
  EXPECT_EQ(record, expected);

  const DecodedTychoRecord d = DecodeTychoRecord(record);
  EXPECT_NEAR(d.raHours, 1.0, 1e-12);
  EXPECT_NEAR(d.decDegrees, -1.5, 1e-12);
  EXPECT_NEAR(d.pmRa, -16.3, 1e-9);
  EXPECT_NEAR(d.pmDec, 9.0, 1e-9);
  EXPECT_NEAR(d.magnitude, 9.728, 1e-9);
  EXPECT_NEAR(d.extra, 0.7, 1e-9);
}

TEST(TychoRecord, EdgesOfTheFields) {
  TychoStar star;
  star.v = 10.0;
  TychoRecord record{};

  // 359.999999999 / 15 * 1e7 = 239999999.99993, which rounds to 240000000 and wraps to 0.
  star.raDegrees = 359.999999999;  // rounds to 24 h, which is 0 h
  ASSERT_TRUE(EncodeTychoRecord(star, record));
  EXPECT_EQ(DecodeTychoRecord(record).raHours, 0.0);

  star.raDegrees = 0.0;
  star.bMinusV.reset();
  ASSERT_TRUE(EncodeTychoRecord(star, record));
  // Without B-V the encoder writes kUnknownBMinusV as 999 tenths.
  EXPECT_NEAR(DecodeTychoRecord(record).extra, kUnknownBMinusV, 1e-9);

  // -3276.7 scales to -32767, the lowest value the encoder accepts.
  star.pmRa = -3276.7;
  star.pmDec = 3276.7;
  ASSERT_TRUE(EncodeTychoRecord(star, record));
  EXPECT_NEAR(DecodeTychoRecord(record).pmRa, -3276.7, 1e-9);
  EXPECT_NEAR(DecodeTychoRecord(record).pmDec, 3276.7, 1e-9);

  const TychoRecord before = record;
  // 3276.8 and -3276.8 scale to 32768 and -32768, just outside the accepted range; every failed
  // call must leave the record as last encoded.
  for (double pm : {3276.8, -3276.8, 10277.3}) {
    TychoStar fast = star;
    fast.pmDec = pm;
    EXPECT_FALSE(EncodeTychoRecord(fast, record)) << pm;
    fast = star;
    fast.pmRa = pm;
    EXPECT_FALSE(EncodeTychoRecord(fast, record)) << pm;
  }
  EXPECT_EQ(record, before);
}

TEST(TychoRecord, OrderedByRaThenDec) {
  const std::pair<double, double> positions[] = {{180.0, 5.0}, {0.0, 10.0}, {180.0, -5.0}, {90.0, 0.0},
                                                 {359.5, -80.0}};
  std::vector<TychoRecord> records;
  for (const auto& [ra, dec] : positions) {
    TychoStar star;
    star.raDegrees = ra;
    star.decDegrees = dec;
    star.v = 9.0;
    TychoRecord record{};
    ASSERT_TRUE(EncodeTychoRecord(star, record));
    records.push_back(record);
  }
  // At RA 12 h, Dec -5 sorts before 5 because the comparator reads signed int32. RA 359.5 degrees
  // comes last at 23.9667 h.
  std::sort(records.begin(), records.end(), TychoRecordBefore);
  const std::pair<double, double> expected[] = {{0.0, 10.0}, {6.0, 0.0}, {12.0, -5.0}, {12.0, 5.0},
                                                {359.5 / 15.0, -80.0}};
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_NEAR(DecodeTychoRecord(records[i]).raHours, expected[i].first, 1e-7) << i;
    EXPECT_NEAR(DecodeTychoRecord(records[i]).decDegrees, expected[i].second, 1e-7) << i;
  }
}

}  // namespace
}  // namespace kestrune
