/*
 * Tests the reader of GCVS catalogue lines and the writer of the program's own GCVS catalogue
 * line. ParseGcvsLine sorts each line into a kind. Only a Variable carries a number, a position
 * and one magnitude, and a Damaged line comes with a problem text that names the bad field. The
 * last test writes a variable with FormatGcvsCatalogueLine and scans it back as four
 * whitespace-separated values.
 */
#include "reducer/catalogs/gcvs_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text_format.h"

namespace kestrune {
namespace {

// Sexagesimal to decimal hours: Hours(0, 24, 1.95) is (24 + 1.95 / 60) / 60 = 0.4005416... h.
double Hours(int h, int m, double s) { return h + (m + s / 60.0) / 60.0; }
// The sign multiplies the whole value, so a southern declination with zero degrees still comes out
// negative: Degrees(-1, 0, 0, 30.0) = -0.008333... degrees.
double Degrees(int sign, int d, int m, double s) { return sign * (d + (m + s / 60.0) / 60.0); }

// Everything after the photometric system, as the published R And line has it.
const std::string kTail =
    "|53820.      |     |   409.2   |38   |S3,5e-S8,8e(M7e) |HIP   00002|           |-0.016 -0.035|2000.0  | "
    "|Hip      |M         |R     And |";

// Each expected magnitude is worked by hand. For R And it is (5.8 + 15.2) / 2 = 10.5. For U And
// the bracketed value is an amplitude, giving 8.10 + 0.45 / 2 = 8.325. For RS Eri the third
// magnitude column, 13.9, plays no part. A trailing component letter, as in 880123A, leaves the
// number 880123.
TEST(GcvsLine, VariablesAreReadFieldByField) {
  struct Case {
    const char* what;
    std::string line;
    int number;
    double ra, dec, magnitude;
  };
  const std::vector<Case> cases = {
      {"the published R And line: (max + min) / 2",
       "010001 |R     And *|002401.95 +383437.3 |M         |  5.8    |  15.2      |            |V " + kTail, 10001,
       Hours(0, 24, 1.95), Degrees(1, 38, 34, 37.3), (5.8 + 15.2) / 2},
      {"amplitude minimum: max + amplitude / 2",
       "010004 |U     And  |011525.78 +405843.2 |EA        |  8.10   | (0.45)     |            |V " + kTail, 10004,
       Hours(1, 15, 25.78), Degrees(1, 40, 58, 43.2), 8.10 + 0.45 / 2},
      {"no minimum: max alone; uncertain max; poor position",
       "010005 |V     And  |004725.40 +354036.9:|LB        | 10.5:   |            |            |p " + kTail, 10005,
       Hours(0, 47, 25.40), Degrees(1, 35, 40, 36.9), 10.5},
      {"limit signs dropped; southern declination",
       "190012 |RS    Eri  |052314.12 -052010.5 |SR        |> 9.2    |< 14.6:     |  13.9      |B " + kTail, 190012,
       Hours(5, 23, 14.12), Degrees(-1, 5, 20, 10.5), (9.2 + 14.6) / 2},
      {"uncertain amplitude and a component letter",
       "880123A|V0123 Vul  |200000.00 -000030.0 |RRAB      | 12.40   | (1.10:)    |            |V " + kTail, 880123,
       Hours(20, 0, 0.0), Degrees(-1, 0, 0, 30.0), 12.40 + 0.55},
  };
  for (const Case& c : cases) {
    const GcvsLine parsed = ParseGcvsLine(c.line);
    // ASSERT stops at the first case that is not a Variable and prints the parser's reason, since
    // that case's fields would mean nothing.
    ASSERT_EQ(parsed.kind, GcvsLineKind::Variable) << c.what << ": " << parsed.problem;
    EXPECT_EQ(parsed.variable.number, c.number) << c.what;
    EXPECT_NEAR(parsed.variable.raHours, c.ra, 1e-12) << c.what;
    EXPECT_NEAR(parsed.variable.decDegrees, c.dec, 1e-12) << c.what;
    EXPECT_NEAR(parsed.variable.magnitude, c.magnitude, 1e-12) << c.what;
  }
}

TEST(GcvsLine, SkippedAndDamagedLines) {
  struct Case {
    const char* what;
    std::string line;
    GcvsLineKind kind;
    const char* problem;
  };
  const std::vector<Case> cases = {
      {"empty line", "", GcvsLineKind::Blank, ""},
      {"blank line", "   \t ", GcvsLineKind::Blank, ""},
      {"no position", "010007 |X     And  |                   |M         |  8.5    |  14.0      |            |V " + kTail,
       GcvsLineKind::NoPosition, ""},
      {"no magnitude", "010008 |Y     And  |003915.50 +391307.3 |M         |         |            |            |  " + kTail,
       GcvsLineKind::NoMagnitude, ""},
      {"too few fields", "010009 |Z     And  |003915.50 +391307.3 |M", GcvsLineKind::Damaged, "fields"},
      {"no number", "ABCDEF |Z     And  |003915.50 +391307.3 |M         |  8.5    |            |            |V " + kTail,
       GcvsLineKind::Damaged, "GCVS number"},
      {"minutes of 61", "010010 |RR    And  |006115.50 +391307.3 |M         |  8.5    |            |            |V " + kTail,
       GcvsLineKind::Damaged, "position"},
      {"no sign on Dec", "010010 |RR    And  |003915.50  391307.3 |M         |  8.5    |            |            |V " + kTail,
       GcvsLineKind::Damaged, "position"},
      {"letter in max", "010011 |RS    And  |003915.50 +391307.3 |M         |  8.S    |            |            |V " + kTail,
       GcvsLineKind::Damaged, "maximum"},
      {"unclosed amplitude", "010012 |RT    And  |003915.50 +391307.3 |EA        |  8.5    | (0.45      |            |V " + kTail,
       GcvsLineKind::Damaged, "minimum"},
      {"amplitude in place of the maximum", "010013 |RU    And  |003915.50 +391307.3 |EA        | (8.5)   |            |            |V " + kTail,
       GcvsLineKind::Damaged, "maximum"},
  };
  for (const Case& c : cases) {
    const GcvsLine parsed = ParseGcvsLine(c.line);
    EXPECT_EQ(parsed.kind, c.kind) << c.what;
    // The skipped kinds expect an empty problem. find("") returns 0 for any string, so those cases
    // check only the kind.
    EXPECT_NE(parsed.problem.find(c.problem), std::string::npos) << c.what << ": " << parsed.problem;
  }
}

TEST(GcvsCatalogueLine, ReadsBackAsTheCreatorReadsIt) {
  GcvsVariable v;
  v.number = 10001;
  v.raHours = Hours(0, 24, 1.95);
  v.decDegrees = Degrees(-1, 0, 0, 30.0);
  v.magnitude = 10.5;
  const std::string line = FormatGcvsCatalogueLine(v);
  ASSERT_GE(line.size(), 2u);
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  int number = 0;
  double ra = 0, dec = 0, mag = 0;
  // All four values must scan. The declination here has zero degrees, so its minus sign has to
  // survive the round trip for the Dec check below to pass.
  ASSERT_EQ(tellwyn::ScanC(line.c_str(), "%d %lf %lf %lf", &number, &ra, &dec, &mag), 4) << line;
  EXPECT_EQ(number, 10001);
  // 0.01 s of RA and 0.1" of Dec survive.
  EXPECT_NEAR(ra, v.raHours, 0.001 / 3600.0);
  EXPECT_NEAR(dec, v.decDegrees, 0.01 / 3600.0);
  EXPECT_NEAR(mag, 10.5, 1e-9);
}

}  // namespace
}  // namespace kestrune
