/*
 * Runs ImportCatalogues end to end on files written into a scratch folder and reads back what it
 * writes. Fixture builds two Tycho-2 split files, one of them gzip-compressed, and a GCVS list
 * that has one line of each kind the parser tells apart. tycho2.cat is checked as 16-byte records
 * through DecodeTychoRecord and gcvs.cat by scanning its text lines. The tests cover counters,
 * unreadable lines, the order of the inputs, the magnitude limit, failures, cancelling and folder
 * creation. The last test checks that an APC built from imported files equals one built from
 * hand-written files.
 */
#include "reducer/catalogs/catalogue_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "reducer/catalogs/tests/catalogue_fixtures.h"
#include "reducer/astrometry/field_catalogue.h"
#include "common/text_format.h"
#include "reducer/catalogs/tycho2_records.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using kestrune_test::ReadBytes;
using kestrune_test::ScratchFolder;
using kestrune_test::TychoFields;
using kestrune_test::TychoLineText;
using kestrune_test::WriteGzip;
using kestrune_test::WriteText;

// The observed position is set equal to the mean position, so a record carries one position in
// both places.
TychoFields Star(const char* ra, const char* dec, const char* pmRa, const char* pmDec, const char* bt,
                 const char* vt) {
  TychoFields f;
  f.mRAdeg = ra;
  f.mDEdeg = dec;
  f.pmRA = pmRa;
  f.pmDE = pmDec;
  f.bt = bt;
  f.vt = vt;
  f.raDeg = ra;  // close enough to the mean position for a fixture
  f.deDeg = dec;
  return f;
}

// pflag X leaves the mean position and the motions blank; the importer is expected to write such a
// star from its observed position with zero motion.
TychoFields ObservedOnly(const char* ra, const char* dec, const char* bt, const char* vt) {
  TychoFields f;
  f.pflag = 'X';
  f.bt = bt;
  f.vt = vt;
  f.raDeg = ra;
  f.deDeg = dec;
  return f;
}

// CR LF line ends, as the published files have them; CatalogueInput strips both characters.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The fields after the eighth, as in a published record, so each fixture line has the full set of
// '|' fields; the parser reads none of them.
const std::string kGcvsTail =
    "|53820.      |     |   409.2   |38   |S3,5e-S8,8e(M7e) |HIP   00002|           |-0.016 -0.035|2000.0  | "
    "|Hip      |M         |R     And |";

// tycho2.cat holds 16 bytes per star, so its size must be a multiple of 16.
std::vector<TychoRecord> RecordsOf(const std::string& path) {
  const std::string bytes = ReadBytes(path);
  EXPECT_EQ(bytes.size() % 16, 0u);
  std::vector<TychoRecord> records(bytes.size() / 16);
  for (size_t i = 0; i < records.size(); ++i)
    std::copy(bytes.begin() + static_cast<long>(16 * i), bytes.begin() + static_cast<long>(16 * i + 16),
              records[i].begin());
  return records;
}

struct GcvsCatLine {
  int number;
  double ra, dec, mag;
};

std::vector<GcvsCatLine> GcvsCatOf(const std::string& path) {
  std::istringstream in(ReadBytes(path));
  std::vector<GcvsCatLine> lines;
  for (std::string line; std::getline(in, line);) {
    // getline splits only on LF, so each line must still end in the CR of its CR LF.
    EXPECT_FALSE(line.empty() || line.back() != '\r') << "CR LF line ends";
    GcvsCatLine g{};
    EXPECT_EQ(tellwyn::ScanC(line.c_str(), "%d %lf %lf %lf", &g.number, &g.ra, &g.dec, &g.mag), 4) << line;
    lines.push_back(g);
  }
  return lines;
}

// Two split files of the main catalogue, the first compressed and given
// last, and a GCVS list.
struct Fixture {
  ScratchFolder folder;
  std::string tyc00, tyc01, gcvs, out;

  Fixture() {
    // Named .gz and given last in Request; the reader recognises compression by content, not by
    // name or order.
    tyc00 = folder / "tyc2.dat.00.gz";
    tyc01 = folder / "tyc2.dat.01";
    gcvs = folder / "gcvs5.txt";
    out = folder / "CATALOGS";
    WriteGzip(tyc00, Lines({TychoLineText(Star("100.00000000", "-20.50000000", "5.0", "-3.0", "9.100", "8.900")),
                            TychoLineText(Star("5.00000000", "60.00000000", "-120.4", "33.3", "7.500", "7.000"))}));
    WriteText(tyc01,
              Lines({TychoLineText(Star("200.00000000", "10.00000000", "0.0", "0.0", "", "11.204")),        // no BT
                     TychoLineText(ObservedOnly("150.00000000", "-1.25000000", "12.000", "11.500")),      // pflag X
                     TychoLineText(Star("10.00000000", "-60.00000000", "1.5", "2.5", "", "")),            // no BT, VT
                     "0012 00345 1| |  garbled",                                                           // line 4
                     TychoLineText(Star("300.00000000", "45.00000000", "4000.0", "0.0", "8.000", "8.000")),  // too fast
                     ""}));
    WriteText(gcvs, Lines({
        "010001 |R     And *|002401.95 +383437.3 |M         |  5.8    |  15.2      |            |V " + kGcvsTail,
        "010004 |U     And  |011525.78 +405843.2 |EA        |  8.10   | (0.45)     |            |V " + kGcvsTail,
        "010007 |X     And  |                   |M         |  8.5    |  14.0      |            |V " + kGcvsTail,
        "010008 |Y     And  |003915.50 +391307.3 |M         |         |            |            |  " + kGcvsTail,
        "010009 |Z     And  |00391",
        "190012 |RS    Eri  |052314.12 -052010.5 |SR        |> 9.2    |< 14.6:     |  13.9      |B " + kGcvsTail,
    }));
  }

  CatalogueImportRequest Request() const {
    CatalogueImportRequest r;
    r.tychoFiles = {tyc01, tyc00};
    r.gcvsFile = gcvs;
    r.outFolder = out;
    return r;
  }
};

TEST(CatalogueImport, WritesBothFilesFieldByField) {
  Fixture f;
  std::vector<int> progress;
  const CatalogueImportReport report =
      ImportCatalogues(f.Request(), [&progress](int percent) { progress.push_back(percent); });
  ASSERT_EQ(report.status, CatalogueImportStatus::Ok) << CatalogueImportStatusMessage(report.status);

  struct Expected {
    double raHours, dec, pmRa, pmDec, mag, extra;
  };
  // By RA; V = VT - 0.09 (BT - VT), B - V = 0.85 (BT - VT) in tenths.
  const Expected expected[] = {
      {5.0 / 15, 60.0, -120.4, 33.3, 7.0 - 0.09 * 0.5, 0.4},
      {100.0 / 15, -20.5, 5.0, -3.0, 8.9 - 0.09 * 0.2, 0.2},
      {150.0 / 15, -1.25, 0.0, 0.0, 11.5 - 0.09 * 0.5, 0.4},
      {200.0 / 15, 10.0, 0.0, 0.0, 11.204, kUnknownBMinusV},
  };
  const std::vector<TychoRecord> records = RecordsOf(f.out + "/tycho2.cat");
  ASSERT_EQ(records.size(), std::size(expected));
  for (size_t i = 0; i < records.size(); ++i) {
    const DecodedTychoRecord d = DecodeTychoRecord(records[i]);
    // RA and Dec are stored in units of 1e-7, so rounding leaves at most half a unit of error,
    // which is inside 0.6e-7.
    EXPECT_NEAR(d.raHours, expected[i].raHours, 0.6e-7) << i;
    EXPECT_NEAR(d.decDegrees, expected[i].dec, 0.6e-7) << i;
    EXPECT_NEAR(d.pmRa, expected[i].pmRa, 1e-9) << i;
    EXPECT_NEAR(d.pmDec, expected[i].pmDec, 1e-9) << i;
    // Magnitudes are stored in mmag, so half a unit of rounding is 0.5e-3.
    EXPECT_NEAR(d.magnitude, expected[i].mag, 0.5e-3) << i;
    EXPECT_NEAR(d.extra, expected[i].extra, 1e-9) << i;
  }

  const std::vector<GcvsCatLine> gcvs = GcvsCatOf(f.out + "/gcvs.cat");
  const GcvsCatLine expectedGcvs[] = {
      {10001, 0 + (24 + 1.95 / 60) / 60, 38 + (34 + 37.3 / 60) / 60, 10.5},
      {10004, 1 + (15 + 25.78 / 60) / 60, 40 + (58 + 43.2 / 60) / 60, 8.325},
      {190012, 5 + (23 + 14.12 / 60) / 60, -(5 + (20 + 10.5 / 60) / 60), 11.9},
  };
  ASSERT_EQ(gcvs.size(), std::size(expectedGcvs));
  for (size_t i = 0; i < gcvs.size(); ++i) {
    EXPECT_EQ(gcvs[i].number, expectedGcvs[i].number) << i;
    EXPECT_NEAR(gcvs[i].ra, expectedGcvs[i].ra, 1e-8) << i;
    EXPECT_NEAR(gcvs[i].dec, expectedGcvs[i].dec, 1e-7) << i;
    EXPECT_NEAR(gcvs[i].mag, expectedGcvs[i].mag, 1e-9) << i;
  }

  EXPECT_EQ(report.tychoLines, 7);
  EXPECT_EQ(report.tychoWritten, 4);
  EXPECT_EQ(report.tychoNoMagnitude, 1);
  EXPECT_EQ(report.tychoMotionTooLarge, 1);
  EXPECT_EQ(report.gcvsLines, 6);
  EXPECT_EQ(report.gcvsWritten, 3);
  EXPECT_EQ(report.gcvsNoPosition, 1);
  EXPECT_EQ(report.gcvsNoMagnitude, 1);
  ASSERT_EQ(report.unreadableCount, 2);
  EXPECT_EQ(report.firstUnreadable[0].file, f.tyc01);
  EXPECT_EQ(report.firstUnreadable[0].lineNumber, 4);
  EXPECT_EQ(report.firstUnreadable[1].file, f.gcvs);
  EXPECT_EQ(report.firstUnreadable[1].lineNumber, 5);

  ASSERT_FALSE(progress.empty());
  // Progress may repeat a value but never goes down, and it must finish at 100.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), 100);
}

TEST(CatalogueImport, SameFileWhateverTheOrderOfTheInputs) {
  Fixture f;
  CatalogueImportRequest request = f.Request();
  ASSERT_EQ(ImportCatalogues(request, {}).status, CatalogueImportStatus::Ok);
  const std::string first = ReadBytes(f.out + "/tycho2.cat");
  // Both of tyc00's records are read twice, which gives tychoDuplicates 2; the output must still
  // match byte for byte.
  std::swap(request.tychoFiles[0], request.tychoFiles[1]);
  // The same file given twice adds nothing.
  request.tychoFiles.push_back(f.tyc00);
  const CatalogueImportReport report = ImportCatalogues(request, {});
  ASSERT_EQ(report.status, CatalogueImportStatus::Ok);
  EXPECT_EQ(report.tychoDuplicates, 2);
  EXPECT_EQ(ReadBytes(f.out + "/tycho2.cat"), first);
}

TEST(CatalogueImport, MagnitudeLimit) {
  Fixture f;
  CatalogueImportRequest request = f.Request();
  // Tycho-2 keeps V 6.955 and 8.882 but drops 11.455 and 11.204; the GCVS keeps 10.5, since the
  // limit is inclusive, and 8.325, and drops 11.9.
  request.magnitudeLimit = 10.5;  // the GCVS mean of R And is exactly 10.5: kept
  const CatalogueImportReport report = ImportCatalogues(request, {});
  ASSERT_EQ(report.status, CatalogueImportStatus::Ok);
  EXPECT_EQ(report.tychoWritten, 2);
  EXPECT_EQ(report.tychoFainter, 2);
  for (const TychoRecord& r : RecordsOf(f.out + "/tycho2.cat")) EXPECT_LE(DecodeTychoRecord(r).magnitude, 10.5);
  const std::vector<GcvsCatLine> gcvs = GcvsCatOf(f.out + "/gcvs.cat");
  ASSERT_EQ(gcvs.size(), 2u);
  EXPECT_EQ(gcvs[0].number, 10001);
  EXPECT_EQ(gcvs[1].number, 10004);
  EXPECT_EQ(report.gcvsFainter, 1);
}

TEST(CatalogueImport, UnreadableLinesCountedAndTheFirstFiveShown) {
  ScratchFolder folder;
  std::vector<std::string> lines;
  for (int i = 1; i <= 12; ++i) {
    const std::string ra = tellwyn::FormatC("%.8f", 10.0 + i);
    TychoFields good = Star(ra.c_str(), "10.00000000", "1.0", "1.0", "9.000", "9.000");
    TychoFields bad = good;
    // A letter O in place of a zero makes the mean Dec unreadable.
    bad.mDEdeg = "1O.00000000";
    lines.push_back(TychoLineText(i % 2 == 0 ? bad : good));  // lines 2, 4, ..., 12 damaged
  }
  WriteText(folder / "catalog.dat", Lines(lines));
  CatalogueImportRequest request;
  request.tychoFiles = {folder / "catalog.dat"};
  request.outFolder = folder / "out";
  const CatalogueImportReport report = ImportCatalogues(request, {});
  ASSERT_EQ(report.status, CatalogueImportStatus::Ok);
  EXPECT_EQ(report.unreadableCount, 6);
  ASSERT_EQ(report.firstUnreadable.size(), kShownUnreadable);
  for (size_t i = 0; i < kShownUnreadable; ++i) EXPECT_EQ(report.firstUnreadable[i].lineNumber, 2 * (i + 1));

  const std::vector<std::string> text = CatalogueImportReportLines(report);
  const auto has = [&text](const std::string& part) {
    for (const std::string& line : text)
      if (line.find(part) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("Lines that could not be read: 6 (the first 5 shown)"));
  EXPECT_TRUE(has(folder / "catalog.dat" + " line 10: no readable mean position"));
  EXPECT_FALSE(has(" line 12:"));
  EXPECT_TRUE(has("Tycho-2: 6 stars written to"));
  EXPECT_FALSE(fs::exists(folder / "out/gcvs.cat"));  // no GCVS file given: left alone
}

// Whatever goes wrong, the old catalogues stay as they were and no
// temporary file is left behind.
TEST(CatalogueImport, FailuresLeaveTheOldCataloguesUntouched) {
  struct Case {
    const char* what;
    std::function<void(Fixture&, CatalogueImportRequest&)> change;
    CatalogueImportStatus status;
  };
  const std::vector<Case> cases = {
      {"missing Tycho-2 file", [](Fixture& f, CatalogueImportRequest& r) { r.tychoFiles.push_back(f.folder / "tyc2.dat.02"); },
       CatalogueImportStatus::CannotOpenInput},
      {"missing GCVS file", [](Fixture& f, CatalogueImportRequest& r) { r.gcvsFile = f.folder / "gcvs.txt"; },
       CatalogueImportStatus::CannotOpenInput},
      {"truncated gzip", [](Fixture& f, CatalogueImportRequest&) {
         // Cutting 12 bytes removes the 8-byte gzip trailer and the end of the compressed data,
         // which zlib reports only once the input runs out.
         const std::string bytes = ReadBytes(f.tyc00);
         WriteText(f.tyc00, bytes.substr(0, bytes.size() - 12));
       }, CatalogueImportStatus::CannotReadInput},
      {"GCVS list given as Tycho-2", [](Fixture& f, CatalogueImportRequest& r) { r.tychoFiles = {f.gcvs}; },
       CatalogueImportStatus::NoRecordsFound},
      {"Tycho-2 file given as GCVS", [](Fixture& f, CatalogueImportRequest& r) { r.gcvsFile = f.tyc01; },
       CatalogueImportStatus::NoRecordsFound},
      {"nothing to import", [](Fixture&, CatalogueImportRequest& r) {
         r.tychoFiles.clear();
         r.gcvsFile.clear();
       }, CatalogueImportStatus::NothingToImport},
      {"output folder is a file", [](Fixture& f, CatalogueImportRequest& r) { r.outFolder = f.tyc01; },
       CatalogueImportStatus::CannotCreateFolder},
  };
  for (const Case& c : cases) {
    Fixture f;
    // Old catalogues are present before each run so the test can check that they survive it byte
    // for byte.
    fs::create_directories(f.out);
    WriteText(f.out + "/tycho2.cat", "old tycho");
    WriteText(f.out + "/gcvs.cat", "old gcvs\r\n");
    CatalogueImportRequest request = f.Request();
    c.change(f, request);
    const CatalogueImportReport report = ImportCatalogues(request, {});
    EXPECT_EQ(report.status, c.status) << c.what;
    EXPECT_EQ(ReadBytes(f.out + "/tycho2.cat"), "old tycho") << c.what;
    EXPECT_EQ(ReadBytes(f.out + "/gcvs.cat"), "old gcvs\r\n") << c.what;
    // Exactly the two old files remain, so no temporary output was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.out), fs::directory_iterator()), 2) << c.what;
    const std::vector<std::string> text = CatalogueImportReportLines(report);
    ASSERT_FALSE(text.empty()) << c.what;
    // The status message must appear on the last line of the report text.
    EXPECT_NE(text.back().find(CatalogueImportStatusMessage(c.status)), std::string::npos) << c.what;
  }
}

TEST(CatalogueImport, CancelWritesNothing) {
  Fixture f;
  // Already set before the call, so the import stops before it creates even the output folder.
  std::atomic<bool> cancel{true};
  const CatalogueImportReport report = ImportCatalogues(f.Request(), {}, &cancel);
  EXPECT_EQ(report.status, CatalogueImportStatus::Cancelled);
  EXPECT_FALSE(fs::exists(f.out));
}

TEST(CatalogueImport, CreatesTheOutputFolder) {
  Fixture f;
  CatalogueImportRequest request = f.Request();
  // Several missing levels must all be created.
  request.outFolder = f.folder / "new/deeper/CATALOGS";
  ASSERT_EQ(ImportCatalogues(request, {}).status, CatalogueImportStatus::Ok);
  EXPECT_TRUE(fs::exists(request.outFolder + "/tycho2.cat"));
  EXPECT_TRUE(fs::exists(request.outFolder + "/gcvs.cat"));
}

// An APC made from imported catalogues is the one made from catalogue files
// written by hand for the same stars.
TEST(CatalogueImport, ApcFromImportedCataloguesEqualsApcFromHandMadeFiles) {
  ScratchFolder folder;
  WriteText(folder / "catalog.dat",
            Lines({TychoLineText(Star("30.10000000", "40.20000000", "12.5", "-7.5", "10.600", "9.800")),
                   TychoLineText(ObservedOnly("29.90000000", "39.85000000", "", "11.000")),
                   TychoLineText(Star("30.25000000", "40.10000000", "0.0", "0.0", "9.000", "9.000"))}));
  WriteText(folder / "gcvs5.txt",
            Lines({"010001 |R     And  |020100.00 +400600.0 |M         |  8.0    |  10.0      |            |V " + kGcvsTail,
                   "010004 |U     And  |015800.00 +395000.0 |EA        | 11.0    | (0.40)     |            |V " + kGcvsTail}));
  CatalogueImportRequest request;
  request.tychoFiles = {folder / "catalog.dat"};
  request.gcvsFile = folder / "gcvs5.txt";
  request.outFolder = folder / "imported";
  ASSERT_EQ(ImportCatalogues(request, {}).status, CatalogueImportStatus::Ok);

  // The same stars by hand: RA in 1e-7 h, Dec in 1e-7 deg, motions in
  // 0.1 mas/yr, V in mmag, B - V in tenths (999: unknown), ordered by RA.
  const int32_t hand[][6] = {
      {19933333, 398500000, 0, 0, 11000, 999},
      {20066667, 402000000, 125, -75, 9728, 7},
      {20166667, 401000000, 0, 0, 9000, 0},
  };
  std::string bytes;
  for (const auto& r : hand) {
    // Each record is two 4-byte integers and four 2-byte ones, all little-endian: 16 bytes.
    for (int i = 0; i < 2; ++i)
      for (int b = 0; b < 4; ++b) bytes += static_cast<char>((static_cast<uint32_t>(r[i]) >> (8 * b)) & 0xff);
    for (int i = 2; i < 6; ++i)
      for (int b = 0; b < 2; ++b) bytes += static_cast<char>((static_cast<uint32_t>(r[i]) >> (8 * b)) & 0xff);
  }
  fs::create_directories(folder / "hand");
  WriteText(folder / "hand/tycho2.cat", bytes);
  // R And: 02 01 00.00 gives 2.01666667 h and a mean of (8 + 10) / 2 = 9; U And: 11 + 0.40 / 2 =
  // 11.2. Only LF ends these lines, yet the APC must still match.
  WriteText(folder / "hand/gcvs.cat", "10001 2.01666667 40.10000000 9.000\n10004 1.96666667 39.83333333 11.200\n");

  FieldCatalogueRequest field;
  field.fieldName = "Test";
  field.raHours = 2;
  field.decDegrees = 40;
  field.magnitudeLimit = 12.0;
  std::string message;
  const auto create = [&](const std::string& from) {
    const std::string apc = folder / (from + ".apc");
    EXPECT_EQ(CreateFieldCatalogueFromFiles(field, apc, folder / (from + "/tycho2.cat"), folder / (from + "/gcvs.cat"),
                                            {}, [&message](const std::string& m) { message = m; }),
              FieldCatalogueStatus::Ok)
        << from;
    return ReadBytes(apc);
  };
  const std::string fromHand = create("hand");
  const std::string fromImport = create("imported");
  // The pflag X star and the two measured stars all lie in the field, along with the two
  // variables.
  EXPECT_EQ(message, "Extracted: 3 common stars and 2 variables.");
  EXPECT_EQ(fromImport, fromHand);

  // And the rows are the ones expected: R And on the third Tycho-2 star,
  // U And on a row of its own.
  std::vector<CatalogueRow> rows;
  ASSERT_TRUE(ReadCatalogueRows(folder / "imported.apc", rows));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].variable, 0);
  // The unknown B - V of 999 tenths appears as 99.9 in the APC row.
  EXPECT_NEAR(rows[0].extra, 99.9, 1e-4);
  EXPECT_EQ(rows[2].variable, 10001);
  EXPECT_EQ(rows[3].variable, 10004);
  // U And has no Tycho-2 star at its position, so its row carries its own GCVS mean of 11.2.
  EXPECT_NEAR(rows[3].mag, 11.2, 1e-9);
}

}  // namespace
}  // namespace kestrune
