// The phase-folded light curve and the AAVSO submission file of one star.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <sstream>

#include "database/core/aavso_export.h"
#include "database/core/aov_results_file.h"
#include "database/core/dbe_file.h"
#include "database/core/exports.h"
#include "database/cli/morvane_cli.h"
#include "database/core/phase_export.h"
#include "database/tests/test_support.h"
#include "common/text_format.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::MakeDatabase;
using testing::ReadText;
using testing::RecordingSink;
using testing::StarFixture;
using testing::Cli;
using testing::CliRun;
using testing::TempFolder;

// The period in days and the epoch as a full JD for the test sinusoid.
constexpr double kPeriod = 0.8123, kEpoch = 2453000.1;

// 40 irregular observations of a 0.8123-day sinusoid of 0.3 mag with its
// maximum of magnitude at phase 0.25.
PhotometryDatabase SinusoidDatabase() {
  // Seeded so the 40 times, 0.77 days apart with up to 0.4 days of jitter, are the same on every
  // run.
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> u(0.0, 0.4);
  std::vector<double> times;
  for (int o = 0; o < 40; ++o) times.push_back(3000.0 + o * 0.77 + u(rng));
  StarFixture star{5.5, -0.25, {}};
  for (int o = 0; o < 40; ++o) {
    // Stored times are JD minus 2450000, so 2450000 is added back before the phase is taken from
    // the full-JD epoch.
    double phase = (times[o] + 2450000.0 - kEpoch) / kPeriod;
    star.cells.push_back({o, static_cast<float>(12.0 + 0.3 * std::sin(2 * M_PI * phase))});
  }
  // 0.02 is the magnitude error that every exported line must carry.
  return MakeDatabase("V_PHASE", times, {star}, 0.02f);
}

TEST(MorvanePhaseExport, FoldsAKnownSinusoid) {
  TempFolder dir;
  PhotometryDatabase db = SinusoidDatabase();
  DatabaseSettings settings;
  settings.minDataPoints = 10;
  settings.exportHjd = false;
  settings.magnitudeOffset = 0.5f;
  RecordingSink sink;
  const double epoch = kEpoch;
  // Folding with the generator's own epoch means every line should read 12.0 + 0.5 offset + 0.3
  // sin(2π phase).
  ASSERT_TRUE(ExportPhaseCurve(db, 0, settings, kPeriod, &epoch, dir.path(), sink));
  // The file name is the star's search name from ra 5.5 and dec -0.25, the field's filter letter,
  // and "-phase.dat".
  const fs::path path = dir / "053000-001500-V-phase.dat";
  EXPECT_TRUE(sink.HasMessage(kMessageCaption, "The phase curve printed to file:\n'" + path.string() + "'."));
  std::istringstream lines(ReadText(path));
  int count = 0;
  double previous = -1.0;
  for (std::string line; std::getline(lines, line); ++count) {
    ASSERT_EQ(line.size(), 9u + 1 + 12 + 1 + 12 + 1) << line;  // "%9.6f %12.6f %12.6f\r"
    ASSERT_EQ(line.back(), '\r');
    double phase = std::stod(line.substr(0, 9)), mag = std::stod(line.substr(10, 12)),
           err = std::stod(line.substr(23, 12));
    EXPECT_GE(phase, previous);  // sorted by phase
    EXPECT_GE(phase, 0.0);
    EXPECT_LT(phase, 1.0);
    // The 1e-5 tolerance covers the six-decimal print and the float storage of the cells.
    EXPECT_NEAR(mag, 12.5 + 0.3 * std::sin(2 * M_PI * phase), 1e-5) << line;
    EXPECT_NEAR(err, 0.02, 1e-6);
    previous = phase;
  }
  EXPECT_EQ(count, 40);

  // Without an epoch the first observation is phase 0.
  std::vector<PhasePoint> points = FoldLightCurve(db, 0, settings, kPeriod, nullptr);
  ASSERT_EQ(points.size(), 40u);
  EXPECT_EQ(points.front().phase, 0.0);
  // The first point is observation 0, with the 0.5 offset added.
  EXPECT_NEAR(points.front().mag, db.cells[0].mag + 0.5, 1e-6);

  // 10 / 4 = 2.5 keeps 0.5; -1 / 4 = -0.25 wraps to 0.75, so phases always fall in [0, 1).
  EXPECT_EQ(FoldPhase(10.0, 0.0, 4.0), 0.5);
  EXPECT_EQ(FoldPhase(-1.0, 0.0, 4.0), 0.75);
  // Zero, negative and NaN periods are refused with the same message.
  for (double bad : {0.0, -1.0, std::nan("")}) {
    RecordingSink refused;
    EXPECT_FALSE(ExportPhaseCurve(db, 0, settings, bad, nullptr, dir.path() / "none", refused));
    EXPECT_TRUE(refused.HasMessage(kErrorCaption, "The period must be a positive number of days."));
  }
}

// A star seen twice: the submission file, character for character.
PhotometryDatabase TwoObservationDatabase() {
  StarFixture star{23.1861384, 53.025842, {{0, 9.712f}, {1, 9.8f}}};
  // Stored times 3000.123456 and 3001.5 stand for JD 2453000.123456 and 2453001.5; each cell's
  // error is 0.008.
  PhotometryDatabase db = MakeDatabase("V_RTAND", {3000.123456, 3001.5}, {star}, 0.008f);
  return db;
}

TEST(MorvaneAavsoExport, WritesTheExtendedFormat) {
  TempFolder dir;
  PhotometryDatabase db = TwoObservationDatabase();
  DatabaseSettings settings;
  RecordingSink sink;
  // Options in order: observer code, star ID, chart, and whether to write HJD.
  AavsoOptions options{"TST01", "RT AND", "X12345", false};
  ASSERT_EQ(ExportAavsoReport(db, 0, settings, "231110+530133", options, dir.path(), sink), AavsoStatus::kOk);
  const fs::path path = dir / "231110+530133-V-aavso.txt";
  // The JD is rounded to five decimals (.123456 to .12346) and the magnitude and error to four;
  // with no offset the magnitudes are marked DIF.
  EXPECT_EQ(ReadText(path),
            "#TYPE=EXTENDED\r\n"
            "#OBSCODE=TST01\r\n"
            "#SOFTWARE=Morvane\r\n"
            "#DELIM=,\r\n"
            "#DATE=JD\r\n"
            "#OBSTYPE=CCD\r\n"
            "RT AND,2453000.12346,9.7120,0.0080,V,NO,DIF,ENSEMBLE,na,na,na,na,na,X12345,na\r\n"
            "RT AND,2453001.50000,9.8000,0.0080,V,NO,DIF,ENSEMBLE,na,na,na,na,na,X12345,na\r\n");
  EXPECT_TRUE(sink.HasMessage(kMessageCaption, "AAVSO report written to file:\n'" + path.string() + "'."));

  // With a magnitude offset the magnitudes are standardised; HJD on request;
  // the star's file name is the default STARID and "na" the default chart.
  settings.magnitudeOffset = 0.25f;
  std::string text, detail;
  ASSERT_EQ(FormatAavsoReport(db, 0, settings, "231110+530133", AavsoOptions{"TST01", "", "", true}, text, detail),
            AavsoStatus::kOk);
  // The HJD must differ from the JD by more than 1e-4, so the search below really checks the
  // corrected time.
  const double hjd = LightCurveTime(2453001.5, db.stars[0], true);
  ASSERT_GT(std::fabs(hjd - 2453001.5), 1e-4);
  EXPECT_NE(text.find("#DATE=HJD\r\n"), std::string::npos);
  // 9.8 + 0.25 gives 10.0500, marked STD, and the chart column falls back to "na".
  EXPECT_NE(text.find("231110+530133," + tellwyn::FormatC("%.5f", hjd) +
                      ",10.0500,0.0080,V,NO,STD,ENSEMBLE,na,na,na,na,na,na,na\r\n"),
            std::string::npos)
      << text;
}

TEST(MorvaneAavsoExport, RefusesBadInputAndWritesNothing) {
  struct Case {
    AavsoOptions options;
    const char* field;
    int32_t star;
    AavsoStatus status;
    const char* message;
  };
  // Observer codes refused: empty, containing a blank, 11 characters long, and containing a comma.
  // Commas are also refused in the star ID and chart; fields "X_RTAND" and "RTAND" name no filter;
  // star 3 does not exist.
  const Case cases[] = {
      {{"", "", "", false}, "V_RTAND", 0, AavsoStatus::kBadObscode, "is not an AAVSO observer code"},
      {{"TST 01", "", "", false}, "V_RTAND", 0, AavsoStatus::kBadObscode, "'TST 01'"},
      {{"ABCDEFGHIJK", "", "", false}, "V_RTAND", 0, AavsoStatus::kBadObscode, "observer code"},
      {{"T,1", "", "", false}, "V_RTAND", 0, AavsoStatus::kBadObscode, "observer code"},
      {{"TST01", "RT,AND", "", false}, "V_RTAND", 0, AavsoStatus::kBadStarId, "without commas"},
      {{"TST01", "", "X,1", false}, "V_RTAND", 0, AavsoStatus::kBadChart, "has a comma"},
      {{"TST01", "", "", false}, "X_RTAND", 0, AavsoStatus::kBadFilter, "names no AAVSO filter"},
      {{"TST01", "", "", false}, "RTAND", 0, AavsoStatus::kBadFilter, "names no AAVSO filter"},
      {{"TST01", "", "", false}, "V_RTAND", 3, AavsoStatus::kNoStar, "no such star"},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    PhotometryDatabase db = TwoObservationDatabase();
    db.fieldName = c.field;
    RecordingSink sink;
    EXPECT_EQ(ExportAavsoReport(db, c.star, DatabaseSettings(), "231110+530133", c.options, dir.path(), sink),
              c.status)
        << c.options.obscode << " " << c.field;
    EXPECT_TRUE(sink.HasMessage(kErrorCaption, c.message)) << c.message;
    // A refusal must leave the folder empty: nothing is written.
    EXPECT_TRUE(fs::is_empty(dir.path())) << c.message;
  }
  // The filter is the part of the field name before '_', or the whole name when there is no '_'.
  EXPECT_EQ(AavsoFilterOfField("CV_FIELD"), "CV");
  EXPECT_EQ(AavsoFilterOfField("B"), "B");
}

// Under a decimal-comma locale (as a window program runs in) the files
// still carry points: the results file, the phase curve, the AAVSO report.
TEST(MorvaneStarExports, FilesKeepTheDecimalPointUnderACommaLocale) {
  // The current locale is saved so it can be restored after switching to a comma locale.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  bool comma = false;
  // Several common comma locales are tried; if none is installed, the test is skipped.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
    if (std::setlocale(LC_ALL, name)) {
      comma = true;
      break;
    }
  if (!comma) GTEST_SKIP() << "no decimal-comma locale on this machine";
  EXPECT_EQ(std::string(tellwyn::FormatC("%.1f", 1.5)), "1.5");
  std::string results = FormatAovResults({AovResultRow{"053000-001500", 40, 0.8123, 0.75, 0.0123, 0.3}});
  std::string text, detail;
  AavsoStatus status = FormatAavsoReport(TwoObservationDatabase(), 0, DatabaseSettings(), "231110+530133",
                                         AavsoOptions{"TST01", "", "", false}, text, detail);
  TempFolder dir;
  DatabaseSettings settings;
  settings.exportHjd = false;
  RecordingSink sink;
  bool phase = ExportPhaseCurve(SinusoidDatabase(), 0, settings, kPeriod, nullptr, dir.path(), sink);
  // The locale is restored before any ASSERT can return early and leave the comma locale set for
  // later tests.
  std::setlocale(LC_ALL, previous.c_str());
  // The CSV has a header line and fixed-precision columns ending in CR LF.
  EXPECT_EQ(results, "name,n,period_d,power,fap,amplitude\r\n053000-001500,40,0.8123000,0.750000,1.230e-02,0.3000\r\n");
  ASSERT_EQ(status, AavsoStatus::kOk);
  EXPECT_NE(text.find("231110+530133,2453000.12346,9.7120,0.0080,V,"), std::string::npos) << text;
  ASSERT_TRUE(phase);
  const std::string curve = ReadText(dir / "053000-001500-V-phase.dat");
  EXPECT_EQ(curve.substr(0, 10), " 0.000000 ");  // the first observation is phase 0
  EXPECT_EQ(curve.find(','), std::string::npos);
  // Index 15: ten characters of "%9.6f ", then three blanks and "12" in "%12.6f", so the decimal
  // point falls at 15.
  EXPECT_EQ(curve[15], '.');  // "%12.6f" of a magnitude near 12
}

TEST(MorvaneStarExportsCli, PhaseTakesTheSearchsPeriodAndAavsoChecksItsOptions) {
  TempFolder dir;
  PhotometryDatabase db = SinusoidDatabase();
  const fs::path dbe = dir / "phase.dbe";
  RecordingSink sink;
  // The database is saved to a DBE file so the command-line runs can load it.
  ASSERT_TRUE(SaveDatabase(dbe, db, DatabaseSettings(), sink));
  const std::string home = (dir / "home").string();
  const fs::path variables = dir / "home" / "VARIABLES";

  // With no --period and no earlier AoV search, phase export fails with status 1 and writes no
  // file.
  CliRun none = Cli({"--home", home, "export", "phase", dbe.string(), "053000-001500"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("run the AoV search first"), std::string::npos) << none.err;
  EXPECT_FALSE(fs::exists(variables / "053000-001500-V-phase.dat"));

  // After an AoV search run under the same --home, the phase export finds that search's period.
  ASSERT_EQ(Cli({"--home", home, "aov", "--no-save", "--max-period", "20", dbe.string()}).status, 0);
  CliRun phase = Cli({"--home", home, "--no-hjd", "export", "phase", dbe.string(), "053000-001500"});
  ASSERT_EQ(phase.status, 0) << phase.err;
  EXPECT_NE(phase.out.find("Period of 053000-001500 from the last AoV search: 0.81"), std::string::npos)
      << phase.out;
  EXPECT_TRUE(fs::exists(variables / "053000-001500-V-phase.dat"));
  // The star can be given by grid row, with an explicit period and epoch.
  CliRun byRow = Cli({"--home", home, "export", "phase", dbe.string(), "1", "--period", "0.5", "--epoch",
                      "2453000.5"});
  EXPECT_EQ(byRow.status, 0) << byRow.err;
  // A bad or missing option value is a usage error (status 2); a row with no star is a run failure
  // (status 1).
  EXPECT_EQ(Cli({"--home", home, "export", "phase", dbe.string(), "1", "--period", "-2"}).status, 2);
  EXPECT_EQ(Cli({"--home", home, "export", "phase", dbe.string(), "1", "--period"}).status, 2);
  EXPECT_EQ(Cli({"--home", home, "export", "phase", dbe.string(), "9"}).status, 1);

  CliRun aavso = Cli({"--home", home, "export", "aavso", dbe.string(), "053000-001500", "--obscode", "TST01",
                      "--chart", "X1"});
  ASSERT_EQ(aavso.status, 0) << aavso.err;
  std::string text = ReadText(variables / "053000-001500-V-aavso.txt");
  // 6 header lines plus one line for each of the 40 observations.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6 + 40);
  // Without --obscode the command is a usage error.
  EXPECT_EQ(Cli({"--home", home, "export", "aavso", dbe.string(), "1"}).status, 2);  // no --obscode
  // The earlier report is removed so the next check shows whether a refused run writes the file.
  fs::remove(variables / "053000-001500-V-aavso.txt");
  CliRun bad = Cli({"--home", home, "export", "aavso", dbe.string(), "1", "--obscode", "T 1"});
  // A malformed observer code is a run failure, status 1, not a usage error.
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("is not an AAVSO observer code"), std::string::npos);
  EXPECT_FALSE(fs::exists(variables / "053000-001500-V-aavso.txt"));
}

}  // namespace
}  // namespace morvane
