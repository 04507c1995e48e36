/*
 * Exercises the field catalogue code through temporary folders. CreatorTest writes small Tycho-2
 * binary and GCVS text catalogues, runs CreateFieldCatalogue and checks the APC file byte for byte
 * or through ReadCatalogueRows. Separate tests pin the row parser, the row formatter and the file
 * name. ReadBoxTest writes APC files by hand and checks what ReadFieldCatalogue returns for a box.
 * Each creator test writes the catalogues it needs before calling Create, in a fixture folder
 * whose APCs and CATALOGS subfolders SetUp creates.
 */
#include "reducer/astrometry/field_catalogue.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "common/astro_time.h"
#include "reducer/astrometry/tests/test_folder.h"

namespace kestrune {
namespace {

using testing::ReadWholeFile;
using testing::TestFolder;

// One 16-byte binary record in the layout WriteTycho writes. As the expected rows of the first
// test show, ra counts 1e-7 hours, dec 1e-7 degrees and mag thousandths, while pmRa, pmDec and
// extra appear as tenths of their value.
struct TychoRecord {
  int32_t ra, dec;
  int16_t pmRa, pmDec, mag, extra;
};

// Appends the low `bytes` bytes of value, least significant first. Negative 16-bit fields go
// through uint16_t, so -45 is written as the two bytes of 0xFFD3.
void PutLittle(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// Records follow each other with no header. An empty list gives an empty file that still exists,
// which the tests use for a catalogue with no stars.
void WriteTycho(const std::string& path, const std::vector<TychoRecord>& records) {
  std::string bytes;
  for (const TychoRecord& r : records) {
    PutLittle(bytes, static_cast<uint32_t>(r.ra), 4);
    PutLittle(bytes, static_cast<uint32_t>(r.dec), 4);
    PutLittle(bytes, static_cast<uint16_t>(r.pmRa), 2);
    PutLittle(bytes, static_cast<uint16_t>(r.pmDec), 2);
    PutLittle(bytes, static_cast<uint16_t>(r.mag), 2);
    PutLittle(bytes, static_cast<uint16_t>(r.extra), 2);
  }
  std::ofstream(path, std::ios::binary) << bytes;
}

// Binary mode keeps the \r\n and \n line ends exactly as given, so the reader's handling of both
// is exercised.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A window across 0 h: RA0 = 0.1 h, Dec0 = 0, 6 x 4 degrees, so RA runs from
// 23.9 h to 0.3 h and Dec from -2 to +2.
class CreatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp makes only the folders; each test writes its catalogues itself.
    std::filesystem::create_directories(folder / "APCs");
    std::filesystem::create_directories(folder / "CATALOGS");
    request.baseFolder = folder.str();
    request.fieldName = "RtAnd";
    // 0 h 6 m and 0 tenths is RA0 = 0.1 h. With a 6-degree width (0.4 h) the window runs 0.2 h
    // either side, across 0 h.
    request.raHours = 0;
    request.raMinutes = 6;
    request.raTenths = 0;
    request.decDegrees = 0;
    request.decMinutes = 0;
    request.boxWidth = 6;
    request.boxHeight = 4;
    // Stars at magnitude 10 or fainter are left out, as the 10.000 record in the first test shows.
    request.magnitudeLimit = 10;
  }

  // Progress values and messages are collected in call order, so a test can check the last
  // progress value and each message.
  FieldCatalogueStatus Create() {
    return CreateFieldCatalogue(
        request, [&](int p) { progress.push_back(p); },
        [&](const std::string& m) { messages.push_back(m); });
  }

  TestFolder folder;
  FieldCatalogueRequest request;
  std::vector<int> progress;
  std::vector<std::string> messages;
};

TEST_F(CreatorTest, WindowLimitsCrossIdentificationAndRowFormats) {
  // Precondition of the edge case below: the decoded Dec equals the bound.
  ASSERT_EQ(20000000 * 1e-7, 2.0);
  // Output rows follow the record order of the file. The Dec-on-the-edge record and the
  // magnitude-at-the-limit record are both left out, so both bounds are exclusive.
  WriteTycho(folder / "CATALOGS/tycho2.cat",
             {
                 {239500000, 10000000, 123, -45, 9500, 65},   // 23.95 h: taken (wrapped window)
                 {500000, -15000000, 0, 0, 8000, 0},          // 0.05 h: taken
                 {238500000, 0, 0, 0, 8000, 0},               // 23.85 h: outside in RA
                 {3500000, 0, 0, 0, 8000, 0},                 // 0.35 h: outside in RA
                 {1000000, 25000000, 0, 0, 8000, 0},          // Dec 2.5: outside
                 {1000000, 5000000, 0, 0, 10000, 0},          // magnitude exactly at the limit
                 {2000000, -5000000, -300, 77, 9999, -12},    // Dec -0.5: taken, keeps its sign
                 {1000000, 20000000, 0, 0, 8000, 0},          // Dec exactly on the upper edge
                 {239501000, 10000000, 5, 5, 9900, 3},        // 2.7" from the first variable too
             });
  // GCVS lines give number, RA hours, Dec degrees and magnitude. A variable that matches a Tycho-2
  // star gives its number to that star's row instead of writing a row of its own.
  WriteText(folder / "CATALOGS/gcvs.cat",
            "101 23.95005 1.0 9.0\n"     // within 10" of two Tycho-2 stars: numbers both
            "202 0.05 -1.499 8.1\r\n"    // matches the 0.05 h star ...
            "203 0.05 -1.501 8.2\n"      // ... and so does this later one, which wins
            "404 0.25 1.8 12.99\n"       // no Tycho-2 partner: own row
            "505 0.25 1.7 13.0\n"        // 13.0 or fainter: never written, never counted
            "606 1.0 0.0 5.0\n"          // outside the window
            "garbage line\n"
            "707 0.2 0.2 5.0\n");        // after the first bad line: not read

  ASSERT_EQ(Create(), FieldCatalogueStatus::Ok);
  ASSERT_EQ(messages.size(), 1u);
  // The 4 common stars are the four Tycho-2 rows written. The 4 variables are 101, 202, 203 and
  // 404, so the overridden 202 still counts, while 505, 606 and the lines never read do not.
  EXPECT_EQ(messages[0], "Extracted: 4 common stars and 4 variables.");
  ASSERT_FALSE(progress.empty());
  // Progress is back at 0 when the run ends.
  EXPECT_EQ(progress.back(), 0);

  // Unmatched Tycho-2 stars get number 0, and the Dec -0.5 star keeps its minus sign as -0. The
  // variable without a partner comes last with zero motions, and every row ends in the '-' flag
  // and \r\n.
  const std::string expected =
      "RtAnd  0h 6m 0s   0d 0m 0s\r\n"
      "   101   23 56 60.000    1  0  0.000   12.3   -4.5    9.500    6.5  -\r\n"
      "   203    0  3  0.000   -1 30  0.000    0.0    0.0    8.000    0.0  -\r\n"
      "     0    0 12  0.000   -0 30  0.000  -30.0    7.7    9.999   -1.2  -\r\n"
      "   101   23 57  0.360    1  0  0.000    0.5    0.5    9.900    0.3  -\r\n"
      "   404    0 15  0.000    1 48  0.000    0.0    0.0   12.990    0.0  -\r\n";
  EXPECT_EQ(ReadWholeFile(folder / "APCs/rtand.apc"), expected);
  // No scratch file is left in the base folder or the current folder.
  EXPECT_FALSE(std::filesystem::exists(folder / "swap.tmp"));
}

// gcvs.cat as people keep it: blank lines are passed over, and lines (or
// Tycho-2 records) with impossible values are skipped and counted instead of
// becoming nonsense hour fields.
TEST_F(CreatorTest, CatalogueLinesTable) {
  // Each case rewrites both catalogues and removes the APC of the case before, so no marks carry
  // over and the row count comes from that case alone. INT32_MAX at 1e-7 hours is about 214.7 h,
  // so that record is skipped and counted while the 0.1 h record is kept.
  struct Case {
    const char* what;
    std::vector<TychoRecord> tycho;
    std::string gcvs;
    std::string message;
    int rows;
  } cases[] = {
      {"a blank line does not end the list", {}, "1 0.2 0.2 9.0\n\n2 0.25 0.3 9.0\n",
       "Extracted: 0 common stars and 2 variables.", 2},
      {"blanks and a CR on a line of their own", {}, "1 0.2 0.2 9.0\n \t \r\n2 0.25 0.3 9.0\r\n\n",
       "Extracted: 0 common stars and 2 variables.", 2},
      {"NaN right ascension", {}, "1 nan 0.2 9.0\n2 0.25 0.3 9.0\n",
       "Extracted: 0 common stars and 1 variables.\nSkipped 1 catalogue entries with impossible "
       "coordinates.", 1},
      {"declination beyond the pole and a negative RA", {},
       "1 0.2 1e300 9.0\n2 -5 0.3 9.0\n3 24.5 0.3 9.0\n4 0.25 0.3 9.0\n",
       "Extracted: 0 common stars and 1 variables.\nSkipped 3 catalogue entries with impossible "
       "coordinates.", 1},
      {"NaN magnitude", {}, "1 0.2 0.2 nan\n",
       "Extracted: 0 common stars and 0 variables.\nSkipped 1 catalogue entries with impossible "
       "coordinates.", 0},
      {"a Tycho-2 record at 214.7 h", {{INT32_MAX, 0, 0, 0, 8000, 0}, {1000000, 0, 0, 0, 8000, 0}}, "",
       "Extracted: 1 common stars and 0 variables.\nSkipped 1 catalogue entries with impossible "
       "coordinates.", 1},
  };
  for (const Case& c : cases) {
    WriteTycho(folder / "CATALOGS/tycho2.cat", c.tycho);
    WriteText(folder / "CATALOGS/gcvs.cat", c.gcvs);
    std::filesystem::remove(folder / "APCs/rtand.apc");
    messages.clear();
    ASSERT_EQ(Create(), FieldCatalogueStatus::Ok) << c.what;
    ASSERT_EQ(messages.size(), 1u) << c.what;
    EXPECT_EQ(messages[0], c.message) << c.what;
    std::vector<CatalogueRow> rows;
    ASSERT_TRUE(ReadCatalogueRows(folder / "APCs/rtand.apc", rows)) << c.what;
    EXPECT_EQ(static_cast<int>(rows.size()), c.rows) << c.what;
    // Whatever was skipped, every row written has an RA in [0, 24) hours.
    for (const CatalogueRow& row : rows) {
      EXPECT_GE(row.ra, 0.0) << c.what;
      EXPECT_LT(row.ra, 24.0) << c.what;
    }
  }
}

// Replacing a catalogue keeps the user's comparison marks on the stars that
// are in both files (within 1 arcsecond), and only on those.
TEST_F(CreatorTest, MarksOfTheOldFileCarryOver) {
  // Three Tycho-2 stars, at 0.1 h Dec 0, 0.2 h Dec +0.5 and 0.15 h Dec -0.5, plus variable 404
  // without a partner, give four rows in that order.
  WriteTycho(folder / "CATALOGS/tycho2.cat",
             {{1000000, 0, 0, 0, 8000, 0}, {2000000, 5000000, 0, 0, 8500, 0}, {1500000, -5000000, 0, 0, 9000, 0}});
  WriteText(folder / "CATALOGS/gcvs.cat", "404 0.25 1.8 12.5\n");
  std::string old = "RtAnd  0h 6m 0s   0d 0m 0s\r\n";
  // Offsets of 0.5 and 1.5 arcseconds fall on either side of the 1-arcsecond rule.
  const double arcsec = 1.0 / 3600.0;
  old += FormatCatalogueRow({0, 0.1, 0.5 * arcsec, 0, 0, 8.0, 0, 'c'});          // 0.5": kept
  old += FormatCatalogueRow({0, 0.2, 0.5 + 1.5 * arcsec, 0, 0, 8.5, 0, 'c'});    // 1.5": not the same star
  old += FormatCatalogueRow({404, 0.25, 1.8, 0, 0, 12.5, 0, 'c'});               // the variable's own row
  old += FormatCatalogueRow({0, 0.15, -0.5, 0, 0, 9.0, 0, '-'});                 // not marked
  old += FormatCatalogueRow({0, 3.0, 40.0, 0, 0, 9.0, 0, 'c'});                  // no longer in the box
  WriteText(folder / "APCs/rtand.apc", old);

  ASSERT_EQ(Create(), FieldCatalogueStatus::Ok);
  ASSERT_EQ(messages.size(), 1u);
  // Four rows of the old file are marked 'c'. The 0.5-arcsecond star and the variable's row keep
  // their marks, giving 2 of 4.
  EXPECT_EQ(messages[0],
            "Extracted: 3 common stars and 1 variables.\nKept 2 of 4 comparison star marks of the old file.");
  std::vector<CatalogueRow> rows;
  ASSERT_TRUE(ReadCatalogueRows(folder / "APCs/rtand.apc", rows));
  std::string flags;
  for (const CatalogueRow& row : rows) flags += row.flag;
  // Flags in row order: the 0.1 h star, the 0.2 h star, the 0.15 h star and variable 404.
  EXPECT_EQ(flags, "c--c");
}

TEST_F(CreatorTest, ProgressCountsRecordsAgainstTheFullCatalogue) {
  // 1 % of the full extract is 24 680 records; the GCVS lines go on counting.
  std::vector<TychoRecord> records(24679, TychoRecord{120000000, 0, 0, 0, 8000, 0});
  WriteTycho(folder / "CATALOGS/tycho2.cat", records);
  WriteText(folder / "CATALOGS/gcvs.cat", "1 12.0 0.0 9.0\n2 12.0 0.0 9.0\n");
  ASSERT_EQ(Create(), FieldCatalogueStatus::Ok);
  // The second GCVS line keeps the count at 1 % and adds no second 1.
  EXPECT_EQ(progress, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(messages.at(0), "Extracted: 0 common stars and 0 variables.");
}

TEST_F(CreatorTest, HeaderCarriesTenthsAsSecondsAndSignedDegrees) {
  WriteTycho(folder / "CATALOGS/tycho2.cat", {});
  WriteText(folder / "CATALOGS/gcvs.cat", "");
  request.fieldName = "SA98";
  request.raHours = 23;
  request.raMinutes = 11;
  // Tenths of a minute are written as seconds: 2 tenths gives 12 s.
  request.raTenths = 2;
  request.decDegrees = -53;
  request.decMinutes = 2;
  ASSERT_EQ(Create(), FieldCatalogueStatus::Ok);
  // The file name is the lower-cased field name. With both catalogues empty, only the header line
  // is written.
  EXPECT_EQ(ReadWholeFile(folder / "APCs/sa98.apc"), "SA98 23h11m12s -53d 2m 0s\r\n");
  EXPECT_EQ(messages.at(0), "Extracted: 0 common stars and 0 variables.");
}

TEST_F(CreatorTest, MissingSourceCatalogueReportsAndWritesNothing) {
  WriteText(folder / "CATALOGS/gcvs.cat", "1 0.1 0.1 9.0\n");
  // Only gcvs.cat exists, so the Tycho-2 file is the one that cannot be opened.
  EXPECT_EQ(Create(), FieldCatalogueStatus::CannotOpenCatalogues);
  ASSERT_EQ(messages.size(), 1u);
  // The missing file is named with its full path.
  EXPECT_EQ(messages[0], "Cannot open files!\n" + (folder / "CATALOGS/tycho2.cat"));
  EXPECT_FALSE(std::filesystem::exists(folder / "APCs/rtand.apc"));
}

TEST_F(CreatorTest, UnwritableCatalogueReports) {
  WriteTycho(folder / "CATALOGS/tycho2.cat", {});
  WriteText(folder / "CATALOGS/gcvs.cat", "");
  // Removing the APCs folder makes the output file impossible to create.
  std::filesystem::remove_all(folder / "APCs");
  EXPECT_EQ(Create(), FieldCatalogueStatus::CannotWriteApc);
  const std::string prefix = "Cannot open files!\n" + (folder / "APCs/rtand.apc") + ": ";
  // rfind from position 0 can only match at the start, so this checks a prefix; the text after the
  // colon is left open.
  EXPECT_EQ(messages.at(0).rfind(prefix, 0), 0u) << messages.at(0);
}

TEST(FieldCatalogueFileName, LowerCasesAndKeepsBlanks) {
  // Lower-cases the name, keeps the blank and appends .apc.
  EXPECT_EQ(FieldCatalogueFileName("RT And"), "rt and.apc");
  EXPECT_EQ(FieldCatalogueFileName("SA98"), "sa98.apc");
}

TEST(ParseCatalogueRow, DeclinationSignComesFromTheDegreesText) {
  struct Case {
    const char* line;
    double dec;
  } cases[] = {
      {"0  5 30 0.000 -30 20 15.000 0.0 0.0 7.000 0.0 -", -30.3375},
      {"0  5 30 0.000  30 20 15.000 0.0 0.0 7.000 0.0 -", 30.3375},
      {"0  5 30 0.000  -0 30  0.000 0.0 0.0 7.000 0.0 -", -0.5},
      {"0  5 30 0.000   0 30  0.000 0.0 0.0 7.000 0.0 -", 0.5},
      {"0  5 30 0.000 -00 45  0.000 0.0 0.0 7.000 0.0 c", -0.75},
  };
  // 30 20 15 is 30 + 20/60 + 15/3600 = 30.3375, and 5 30 0.000 is 5.5 h. The -0 and -00 rows show
  // that the sign is read from the text, since their degree value is zero.
  for (const Case& c : cases) {
    CatalogueRow row;
    ASSERT_TRUE(ParseCatalogueRow(c.line, row)) << c.line;
    EXPECT_NEAR(row.dec, c.dec, 1e-12) << c.line;
    EXPECT_NEAR(row.ra, 5.5, 1e-12);
  }
  CatalogueRow row;
  // A row without the trailing flag, or with a non-number in a field, is rejected.
  EXPECT_FALSE(ParseCatalogueRow("0 5 30 0.000 -30 20 15.000 0.0 0.0 7.000 0.0", row));
  EXPECT_FALSE(ParseCatalogueRow("0 5 x 0.000 -30 20 15.000 0.0 0.0 7.000 0.0 -", row));
}

TEST(FormatCatalogueRow, WritesAndReadsBackANegativeDeclinationAboveMinusOne) {
  CatalogueRow row;
  row.ra = 5.5;
  row.dec = -0.3375;
  row.mag = 7.0;
  const std::string text = FormatCatalogueRow(row);
  // Degrees of -0 are written with the minus sign, so reading the row back gives -0.3375 and not
  // +0.3375.
  EXPECT_EQ(text, "     0    5 30  0.000   -0 20 15.000    0.0    0.0    7.000    0.0  -\r\n");
  CatalogueRow back;
  ASSERT_TRUE(ParseCatalogueRow(text, back));
  EXPECT_NEAR(back.dec, -0.3375, 1e-9);
}

// Reading a box: a catalogue around 5.5 h, +30 degrees.
class ReadBoxTest : public ::testing::Test {
 protected:
  void Write(const std::string& rows) {
    // Every file gets the same header, for 5.5 h and +30 degrees, ahead of the given rows.
    WriteText(folder / "f.apc", "F  5h30m 0s  30d 0m 0s\r\n" + rows);
  }
  TestFolder folder;
  std::vector<std::string> log;
  // Log lines are collected so a test can check that nothing was logged, or exactly what was.
  LogSink sink = [this](const std::string& l) { log.push_back(l); };
};

TEST_F(ReadBoxTest, IndexesComparisonsAndBoxEdges) {
  Write("     0    5 30  0.000   30  0  0.000    0.0    0.0    7.000    0.0  c\r\n"   // 1 centre
        "     0    5 40  0.000   30  0  0.000    0.0    0.0    8.000    0.0  c\r\n"   // 2 outside (2.17 deg)
        "    12    5 31  0.000   30 10  0.000    0.0    0.0    9.000    0.0  -\r\n"   // 3 inside, east
        "     0    5 30  0.000   29 30  0.000    0.0    0.0    9.500    0.0  c\r\n"   // 4 inside, south
        "     0    5 30  0.000   31  0  0.000    0.0    0.0    9.700    0.0  -\r\n"   // 5 outside in Dec
        "     0    5 29  0.000   30  0  0.000    0.0    0.0    6.000    0.0  n\n");   // 6 inside, west
  std::vector<StarEntry> stars;
  int comparisons = -1;
  // 2 x 1.6 degrees: half extents 1 and 0.8 degrees.
  const int n = ReadFieldCatalogue(comparisons, 5.5, 30.0, 2000.0, 7200.0, 5760.0, stars,
                                   folder / "f.apc", sink);
  // Row 2 is 10 minutes of RA away, about 2.17 degrees at Dec 30, beyond the 1-degree half width,
  // and row 5 is 1 degree north, beyond 0.8. Only stars inside are returned, yet index keeps the
  // row number, giving 1, 3, 4 and 6.
  ASSERT_EQ(n, 4);
  ASSERT_EQ(stars.size(), 4u);
  // Rows 1 and 4 are marked 'c' inside the box; row 2 is marked but lies outside and is not
  // counted.
  EXPECT_EQ(comparisons, 2);
  EXPECT_EQ(stars[0].index, 1);
  EXPECT_EQ(stars[1].index, 3);
  EXPECT_EQ(stars[2].index, 4);
  EXPECT_EQ(stars[3].index, 6);
  EXPECT_NEAR(stars[0].x, 0.0, 1e-5);
  EXPECT_NEAR(stars[0].y, 0.0, 1e-5);
  EXPECT_LT(stars[1].x, 0.0);  // east of the centre: negative x
  // 10 arcminutes north is about 600 arcseconds in y.
  EXPECT_NEAR(stars[1].y, 600.0, 5.0);
  EXPECT_NEAR(stars[2].y, -1800.0, 1e-3);
  EXPECT_GT(stars[3].x, 0.0);
  // Flags other than 'c' are kept as read.
  EXPECT_EQ(stars[3].flag, 'n');
  EXPECT_EQ(stars[0].flag, 'c');
  EXPECT_EQ(stars[2].mag, 9.5);
  // Every star comes back unmatched.
  for (const StarEntry& s : stars) EXPECT_EQ(s.match, -1);
  EXPECT_TRUE(log.empty());
}

TEST_F(ReadBoxTest, PrecessesWithProperMotionToTheEpoch) {
  // A southern star with proper motion, read for epoch 2015.5.
  Write("     0    5 30  0.000  -30 20 15.000  500.0 -300.0    7.000    0.0  -\r\n");
  std::vector<StarEntry> stars;
  int comparisons = 0;
  ASSERT_EQ(ReadFieldCatalogue(comparisons, 5.5, -30.0, 2015.5, 7200.0, 7200.0, stars,
                               folder / "f.apc", sink),
            1);
  double ra = 0, dec = 0;
  // The expected position comes from the same precession call with the row's motions, from 2000 to
  // the epoch.
  astro::PrecessCoordinates(5.5, -30.3375, 2000.0, 500.0, -300.0, ra, dec, 2015.5);
  EXPECT_NEAR(stars[0].ra, ra, 1e-12);
  EXPECT_NEAR(stars[0].dec, dec, 1e-12);
  // The epoch really moved the star (not the J2000 position).
  EXPECT_GT(std::fabs(stars[0].dec - -30.3375), 1e-3);
  double xi = 0, eta = 0;
  // x and y are the standard coordinates of the moved position about the box centre, in
  // arcseconds, with x's sign reversed.
  StandardCoordinates(5.5, -30.0, ra, dec, xi, eta);
  EXPECT_NEAR(stars[0].x, -3600.0 * xi, 1e-9);
  EXPECT_NEAR(stars[0].y, 3600.0 * eta, 1e-9);
}

TEST_F(ReadBoxTest, StopsAtTheFirstIncompleteRowAndPassesOverBlankLines) {
  // The blank line is passed over without using up a row number. The incomplete fourth row ends
  // the reading, so the last row is never read.
  Write("     0    5 30  0.000   30  0  0.000    0.0    0.0    7.000    0.0  -\r\n"
        "\r\n"
        "     0    5 30  0.000   30  1  0.000    0.0    0.0    7.500    0.0  c\n"
        "     0    5 30  0.000   30  0\r\n"
        "     0    5 30  0.000   30  0  0.000    0.0    0.0    8.000    0.0  -\r\n");
  std::vector<StarEntry> stars;
  int comparisons = 0;
  EXPECT_EQ(ReadFieldCatalogue(comparisons, 5.5, 30.0, 2000.0, 7200.0, 7200.0, stars,
                               folder / "f.apc", sink),
            2);
  EXPECT_EQ(comparisons, 1);
  EXPECT_EQ(stars[1].index, 2);
}

TEST_F(ReadBoxTest, HeaderOnlyOrEmptyFileGivesNoStars) {
  // An empty file, a header without a line end and a header with one all give no stars.
  for (const char* text : {"", "F  5h30m 0s  30d 0m 0s", "F  5h30m 0s  30d 0m 0s\r\n"}) {
    WriteText(folder / "f.apc", text);
    // The vector starts with 3 entries and the count at 5, so both are shown to be reset even when
    // there are no rows.
    std::vector<StarEntry> stars(3);
    int comparisons = 5;
    EXPECT_EQ(ReadFieldCatalogue(comparisons, 5.5, 30.0, 2000.0, 7200.0, 7200.0, stars,
                                 folder / "f.apc", sink),
              0);
    EXPECT_TRUE(stars.empty());
    EXPECT_EQ(comparisons, 0);
  }
}

TEST_F(ReadBoxTest, MissingFileLogsAndKeepsTheComparisonCount) {
  std::vector<StarEntry> stars;
  // When the file cannot be opened, comparisons keeps its value, unlike the empty-file case where
  // it becomes 0. Two lines are logged: the message and the path.
  int comparisons = 42;
  EXPECT_EQ(ReadFieldCatalogue(comparisons, 5.5, 30.0, 2000.0, 7200.0, 7200.0, stars,
                               folder / "none.apc", sink),
            0);
  EXPECT_EQ(comparisons, 42);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "Unable to open catalogue file!");
  EXPECT_EQ(log[1], folder / "none.apc");
}

TEST_F(CreatorTest, CreatedCatalogueReadsBackIntoTheBox) {
  // The two stars lie near 0 h, one on each side, so the read-back box centred at 0 h has to span
  // the wrap.
  WriteTycho(folder / "CATALOGS/tycho2.cat",
             {{239500000, 10000000, 0, 0, 9500, 0}, {500000, -15000000, 0, 0, 8000, 0}});
  WriteText(folder / "CATALOGS/gcvs.cat", "");
  ASSERT_EQ(Create(), FieldCatalogueStatus::Ok);
  std::vector<StarEntry> stars;
  int comparisons = -1;
  // The box is 6 x 4 degrees, given in arcseconds, at epoch 2000; with zero motions the positions
  // read back as written.
  ASSERT_EQ(ReadFieldCatalogue(comparisons, 0.0, 0.0, 2000.0, 6 * 3600.0, 4 * 3600.0, stars,
                               folder / "APCs/rtand.apc", LogSink()),
            2);
  EXPECT_EQ(comparisons, 0);
  EXPECT_NEAR(stars[0].ra, 23.95, 1e-6);
  EXPECT_NEAR(stars[0].dec, 1.0, 1e-6);
  EXPECT_NEAR(stars[1].ra, 0.05, 1e-6);
  EXPECT_NEAR(stars[1].dec, -1.5, 1e-6);
}

}  // namespace
}  // namespace kestrune
