/*
 * Tests writing a frame's photometry (PHT) file. A fixture builds a synthetic field with a
 * 2-degree rotation and a scale 0.4% above the default. It writes the catalogue as an APC file and
 * the stars as star-list records, then runs WritePhotometry and checks the header, every
 * calibrated row, the log lines, flipped frames, the optional XY DAT file and the failure
 * statuses. PreparePhotometry only builds paths and texts, and SavePhotometry writes them; the
 * one-step call is checked to produce exactly the same files and log. Free tests cover magnitude
 * calibration against flagged comparison stars and the file-naming helpers.
 */
#include "reducer/astrometry/write_photometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/angle_units.h"
#include "common/astro_time.h"
#include "reducer/astrometry/solve_astrometry.h"
#include "reducer/reduction/star_list_file.h"
#include "reducer/astrometry/tests/synthetic_field.h"
#include "reducer/astrometry/tests/test_folder.h"

namespace kestrune {
namespace {

using testing::MakeSyntheticField;
using testing::ReadWholeFile;
using testing::SyntheticField;
using testing::SyntheticFieldOptions;
using testing::TestFolder;
using testing::WriteApcFile;

constexpr double kRad = tellwyn::kRadiansPerDegree;
// File names use the JD less 2450000 to four decimals: 2453123.456789 gives 3123.4568.
constexpr double kJd = 2453123.456789;
// The frame's epoch, which the header echoes as EQUINOX.
constexpr double kEpoch = 2004.33;

// A final piece without CR LF gets a marker appended, so a missing terminator fails comparisons
// visibly. Empty text gives no lines.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string Printf(const char* pattern, double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, v);
  return buffer;
}

// A frame of a synthetic field written as a star list, with its APC file.
class PhotometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    o.rotation = 2.0;
    // A scale 0.4% off the default, together with the rotation, means the solver must find both.
    o.scale = 13.8 * 1.004;

    o.epoch = kEpoch;
    field = MakeSyntheticField(o);
    // Some stars fall off the frame; more than 40 must remain for a solution.
    ASSERT_GT(field.frame.size(), 40u);
    std::filesystem::create_directories(folder / "frames");
    selected = folder / "frames/sa98_001.fits";
    // The registry entry's centre is 0.01 h and -0.05 degree away from the true centre.
    entry = {"SA98", folder / "sa98.apc", o.centreRa + 0.01, o.centreDec - 0.05};
  }

  // Marks rows as comparison stars.
  void MarkComparisons(const std::vector<int>& rows) {
    // Takes catalogue row numbers, not frame positions.
    for (int r : rows) field.rows[static_cast<size_t>(r)].flag = 'c';
  }

  // Stored (unflipped) position of frame star i.
  double StoredX(size_t i) const { return options.flipX ? o.width - field.frame[i].x : field.frame[i].x; }
  double StoredY(size_t i) const { return options.flipY ? o.height - field.frame[i].y : field.frame[i].y; }

  // Writes the APC file and makes the star list; the frame stars first, then two
  // stars without catalogue partners near the corner (centroid shift 1.5).
  void WriteInputs() {
    // The APC header uses the true centre, unlike the registry entry.
    WriteApcFile(entry.path, "SA98", o.centreRa, o.centreDec, field.rows);
    records.clear();
    for (size_t i = 0; i < field.frame.size(); ++i) {
      const StarEntry& s = field.frame[i];
      // Record fields run x, y, mag, err, fwhm, shift, as CheckRows reads them back.
      records.push_back({static_cast<float>(StoredX(i)), static_cast<float>(StoredY(i)),
                         static_cast<float>(s.mag), 0.01f, 2.5f, 0.1f});
    }
    // Shift 1.5 is at or above the cut-off of 1, so these two never pair, yet they still get rows.
    records.push_back({0.7f, 12.9f, -5.0f, 0.2f, 3.0f, 1.5f});
    records.push_back({12.9f, 12.9f, -5.5f, 0.1f, 3.0f, 1.5f});
  }

  PhotometryJob Job(const std::string& filter = "V") const {
    PhotometryJob job;
    // A fresh job is built on each call, so a test can change options or selected between runs.
    job.stars = records;
    job.selectedName = selected;
    job.entry = entry;
    job.options = options;
    job.frame.width = o.width;
    job.frame.height = o.height;
    job.frame.julianDate = kJd;
    job.frame.epoch = kEpoch;
    job.frame.filter = filter;
    return job;
  }

  // Writes the files; `written` receives the PHT path ("" when none) and
  // `xyDatFailed` whether the DAT file could not be written.
  AstrometryStatus Run(const std::string& filter = "V") {
    log.clear();
    const PhotometryFiles files = WritePhotometry(Job(filter), [this](const std::string& l) { log.push_back(l); });
    written = files.phtPath;
    xyDatFailed = files.xyDatFailed;
    return files.status;
  }

  // Mean instrumental magnitude of the frame stars whose catalogue row is
  // flagged c, summed in list order in single precision.
  float ComparisonMean() const {
    // Looping over field.frame leaves out the two corner records, whose rowOfFrameStar entry does
    // not exist. The sum is in float and in list order, so the mean matches the writer's value
    // well enough for the exact text compare.
    float sum = 0.0f;
    int k = 0;
    for (size_t i = 0; i < field.frame.size(); ++i) {
      if (field.rows[static_cast<size_t>(field.rowOfFrameStar[i])].flag == 'c') {
        sum += records[i].mag;
        ++k;
      }
    }
    // No comparison stars give a mean of 0, leaving magnitudes instrumental.
    return k > 0 ? sum / static_cast<float>(k) : 0.0f;
  }

  bool HasLogLine(const std::string& prefix) const {
    for (const std::string& l : log)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }

  // Checks every row of the PHT file against the truth.
  void CheckRows(const std::vector<std::string>& lines, float mean) {
    // Nine header lines, then one row per record, corner stars included.
    ASSERT_EQ(lines.size(), 9 + records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      const std::string& row = lines[9 + i];
      SCOPED_TRACE(row);
      double ra = 0, dec = 0, mag = 0, err = 0, fwhm = 0, x = 0, y = 0;
      ASSERT_EQ(std::sscanf(row.c_str(), "%lf %lf %lf %lf %lf %lf %lf", &ra, &dec, &mag, &err,
                            &fwhm, &x, &y),
                7);
      // The whole row in its layout: the position as read back (twelve
      // decimals print back the same), everything else from the star list.
      char expected[160];
      // RA and Dec are taken from the row itself, so this line checks only their layout. Their
      // accuracy is checked below.
      std::snprintf(expected, sizeof expected, "%17.12lf %17.12lf %7.4f %7.4f %6.4f %5.1f %5.1f", ra,
                    dec, records[i].mag - static_cast<double>(mean),
                    static_cast<double>(records[i].err), static_cast<double>(records[i].fwhm),
                    static_cast<double>(records[i].x), static_cast<double>(records[i].y));
      EXPECT_EQ(row, expected);
      // The corner records have no true position, so only frame stars get the accuracy check.
      if (i < field.frame.size()) {
        // J2000.0 position within 0.2 pixel of the truth.
        const StarEntry& truth = field.frame[i];
        // An RA difference in hours becomes arcsec through 15 degrees per hour, cos(dec) and 3600.
        // The limit of 0.2 times scale arcsec is 0.2 pixel.
        const double dRa = (ra - truth.ra) * 15.0 * std::cos(truth.dec * kRad) * 3600.0;
        const double dDec = (dec - truth.dec) * 3600.0;
        EXPECT_LT(std::hypot(dRa, dDec), 0.2 * o.scale);
      }
    }
  }

  TestFolder folder;
  SyntheticFieldOptions o;
  SyntheticField field;
  std::vector<StarListRecord> records;
  std::string selected;
  ApcRegistryEntry entry;
  RunOptions options;
  std::vector<std::string> log;
  std::string written;
  bool xyDatFailed = false;
};

TEST_F(PhotometryTest, WritesHeaderAndCalibratedRows) {
  MarkComparisons({field.rowOfFrameStar[3], field.rowOfFrameStar[10], field.rowOfFrameStar[20]});
  WriteInputs();
  ASSERT_EQ(Run(), AstrometryStatus::Ok);
  // Filter, field and the shortened JD form the name, in the frame's folder.
  const std::string path = folder / "frames/V_SA98_3123.4568.pht";
  EXPECT_EQ(written, path);
  ASSERT_TRUE(std::filesystem::exists(path));
  // Without writeXyDat no DAT file appears.
  EXPECT_FALSE(std::filesystem::exists(folder / "frames/sa98_001.dat"));

  const std::vector<std::string> lines = SplitCrLf(ReadWholeFile(path));
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[0], "FIELD                 =           V_SA98");
  // NSTARS counts every record, the two unpaired corner stars included.
  EXPECT_EQ(lines[1], "NSTARS                =" + Printf("%17.0f", static_cast<double>(records.size())));
  EXPECT_EQ(lines[2], "JD                    = 2453123.45678900");
  EXPECT_EQ(lines[3], "EQUINOX               =    2004.33000000");
  const char* labels[] = {"RA (hours)            =", "DEC (deg)             =",
                          "FIELD ROTATION (deg)  =", "PIXSCALE              =",
                          "AST_ERROR (pix)       ="};
  double values[5];
  for (int i = 0; i < 5; ++i) {
    const std::string& line = lines[static_cast<size_t>(4 + i)];
    ASSERT_EQ(line.substr(0, 23), labels[i]);
    // A 23-character label plus a 17-character value makes 40 characters.
    ASSERT_EQ(line.size(), 40u) << line;
    values[i] = std::stod(line.substr(23));
    // The point sits 7 characters from the end, so six decimals follow it.
    EXPECT_EQ(line.substr(line.size() - 7, 1), ".") << line;  // six decimals
  }
  // The header's centre is the sky position of the frame centre (within a
  // pixel) and the rotation the one there.
  double cx = 0, cy = 0;
  // Projecting the header centre back must land within a pixel of (200, 150).
  testing::SkyToPixel(o, values[0], values[1], cx, cy);
  EXPECT_LT(std::hypot(cx - o.width / 2, cy - o.height / 2), 1.0);
  EXPECT_NEAR(values[2], o.rotation, 0.01);
  EXPECT_NEAR(values[3], o.scale, 0.001 * o.scale);
  // Frame positions carry no noise here, so the fit error must stay below 0.1 pixel.
  EXPECT_LT(values[4], 0.1);

  CheckRows(lines, ComparisonMean());
  // Exactly three lines: the fit, the scale with the rotation, and the written file.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].rfind("Astrometry fit for ", 0), 0u) << log[0];
  EXPECT_NE(log[0].find(" stars, rms "), std::string::npos);
  EXPECT_NE(log[0].find(" pixel(s) ("), std::string::npos);
  EXPECT_EQ(log[0].substr(log[0].size() - 9), " arc sec)");
  EXPECT_EQ(log[1], "Pixscale: " + Printf("%.3f", values[3]) + " arcsec/pixel. Field rotation: " +
                        Printf("%.3g", values[2]) + " deg");
  EXPECT_EQ(log[2], "PHT file written: " + path + " (3 comparison stars)");
}

TEST_F(PhotometryTest, FlipsAreUndoneInTheRows) {
  MarkComparisons({field.rowOfFrameStar[0]});
  const int flips[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (const auto& f : flips) {
    SCOPED_TRACE(std::to_string(f[0]) + std::to_string(f[1]));
    options.flipX = f[0];
    options.flipY = f[1];
    // The records are rebuilt for each flip, so the stored positions follow that flip and
    // CheckRows compares against them.
    WriteInputs();
    ASSERT_EQ(Run(), AstrometryStatus::Ok);
    CheckRows(SplitCrLf(ReadWholeFile(written)), ComparisonMean());
  }
}

TEST_F(PhotometryTest, NoComparisonStarsGiveInstrumentalMagnitudes) {
  WriteInputs();
  ASSERT_EQ(Run(), AstrometryStatus::Ok);
  const auto lines = SplitCrLf(ReadWholeFile(written));
  CheckRows(lines, 0.0f);
  EXPECT_EQ(log.back(), "PHT file written: " + written +
                            " (0 comparison stars: magnitudes are instrumental)");
}

TEST_F(PhotometryTest, ComparisonStarOutsideTheFrameIsACalibrationError) {
  // A catalogue row inside the calibration box but off the frame: beyond its
  // top edge, where the box stays whatever the accepted trial's centre
  // (that moves mostly along the rows).
  int outside = -1;
  for (size_t r = 0; r < field.rows.size() && outside < 0; ++r) {
    double x = 0, y = 0;
    testing::SkyToPixel(o, field.rows[r].ra, field.rows[r].dec, x, y);
    // The row must lie 20 to 80 pixels beyond the top edge and at least 50 pixels in from either
    // side.
    if (y > o.height + 20 && y < o.height + 80 && x > 50 && x < o.width - 50) outside = static_cast<int>(r);
  }
  ASSERT_GE(outside, 0);
  // outside is already a row number, so it is passed as is, unlike the other two.
  MarkComparisons({field.rowOfFrameStar[1], field.rowOfFrameStar[2], outside});
  WriteInputs();
  EXPECT_EQ(Run(), AstrometryStatus::CalibrationFailed);
  // Two on-frame stars are found and the third is not, which fails calibration before anything is
  // written.
  EXPECT_EQ(log, std::vector<std::string>{"Brightness calibration error: only 2 of 3 stars found."});
  EXPECT_TRUE(written.empty());
  EXPECT_FALSE(std::filesystem::exists(folder / "frames/V_SA98_3123.4568.pht"));
}

TEST_F(PhotometryTest, XyDatFileTruncatesAndLowersX) {
  options.writeXyDat = 1;
  WriteInputs();
  ASSERT_EQ(Run(), AstrometryStatus::Ok);
  const auto lines = SplitCrLf(ReadWholeFile(folder / "frames/sa98_001.dat"));
  ASSERT_EQ(lines.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    char expected[32];
    // Each DAT line is the truncated x less 1 and the truncated y, with no header.
    std::snprintf(expected, sizeof expected, "%4d %4d", static_cast<int>(records[i].x) - 1,
                  static_cast<int>(records[i].y));
    EXPECT_EQ(lines[i], expected);
  }
  EXPECT_EQ(lines[records.size() - 2], "  -1   12");  // x 0.7: truncated to 0, then lowered
  // x 12.9 truncates to 12 and is lowered to 11; y 12.9 becomes 12.
  EXPECT_EQ(lines[records.size() - 1], "  11   12");
  EXPECT_FALSE(xyDatFailed);
}

TEST_F(PhotometryTest, UnwritableDatFileIsReportedButThePhtIsWritten) {
  options.writeXyDat = 1;
  // A folder at the DAT path makes opening the file fail.
  std::filesystem::create_directories(folder / "frames/sa98_001.dat");  // a folder in the way
  WriteInputs();
  ASSERT_EQ(Run(), AstrometryStatus::Ok);
  EXPECT_TRUE(HasLogLine("I/O ERROR: Cannot open output XY DAT file!"));
  EXPECT_TRUE(xyDatFailed);
  EXPECT_EQ(written, folder / "frames/V_SA98_3123.4568.pht");
  EXPECT_TRUE(std::filesystem::exists(folder / "frames/V_SA98_3123.4568.pht"));
}

TEST_F(PhotometryTest, UnwritablePhtFile) {
  WriteInputs();
  // The PHT file goes beside the selected frame, so a missing folder makes it impossible to open.
  selected = folder / "missing/frame.fits";
  EXPECT_EQ(Run(), AstrometryStatus::CannotOpenOutput);
  const std::string path = folder / "missing/V_SA98_3123.4568.pht";
  EXPECT_EQ(log.back(), "I/O ERROR: Cannot open output file: " + path);
  EXPECT_TRUE(written.empty());
}

// Preparing writes nothing; saving the prepared output writes exactly what
// the one-step call writes.
TEST_F(PhotometryTest, PreparedOutputIsWrittenOnlyBySave) {
  options.writeXyDat = 1;
  WriteInputs();
  std::vector<std::string> prepareLog;
  const PhotometryOutput output =
      PreparePhotometry(Job(), [&](const std::string& l) { prepareLog.push_back(l); });
  // solved true means the astrometry succeeded.
  ASSERT_TRUE(output.solved);
  // Preparing must leave the frames folder empty.
  EXPECT_TRUE(std::filesystem::is_empty(folder / "frames"));
  EXPECT_EQ(output.phtPath, folder / "frames/V_SA98_3123.4568.pht");
  EXPECT_EQ(output.datPath, folder / "frames/sa98_001.dat");

  // An empty log callback is passed.
  const PhotometryFiles saved = SavePhotometry(output, options, {});
  EXPECT_EQ(saved.status, AstrometryStatus::Ok);
  EXPECT_EQ(saved.phtPath, output.phtPath);
  EXPECT_FALSE(saved.xyDatFailed);
  EXPECT_EQ(ReadWholeFile(output.phtPath), output.phtText);
  EXPECT_EQ(ReadWholeFile(output.datPath), output.datText);
  // The one-step run below writes into an empty folder, so the read-backs compare only its output.
  std::filesystem::remove_all(folder / "frames");
  std::filesystem::create_directories(folder / "frames");

  ASSERT_EQ(Run(), AstrometryStatus::Ok);
  // The one-step call logs what preparing logs, then the saved file.
  ASSERT_EQ(log.size(), prepareLog.size() + 1);
  // Every line except the last must equal the prepare log, in order.
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.end() - 1), prepareLog);
  EXPECT_EQ(log.back().rfind("PHT file written: " + output.phtPath + " (", 0), 0u) << log.back();
  EXPECT_EQ(ReadWholeFile(output.phtPath), output.phtText);
  EXPECT_EQ(ReadWholeFile(output.datPath), output.datText);
  EXPECT_FALSE(xyDatFailed);

  // Without the option no DAT file; an unsolved output writes nothing at all.
  std::filesystem::remove(output.datPath);
  options.writeXyDat = 0;
  EXPECT_EQ(SavePhotometry(output, options, {}).status, AstrometryStatus::Ok);
  EXPECT_FALSE(std::filesystem::exists(output.datPath));
  // A copy that still holds its texts but is marked unsolved must write nothing. It keeps its
  // status and returns no path.
  PhotometryOutput failed = output;
  failed.solved = false;
  failed.status = AstrometryStatus::NotEnoughCommonStars;
  failed.phtPath = folder / "frames/other.pht";
  const PhotometryFiles none = SavePhotometry(failed, options, {});
  EXPECT_EQ(none.status, AstrometryStatus::NotEnoughCommonStars);
  EXPECT_TRUE(none.phtPath.empty());
  EXPECT_FALSE(std::filesystem::exists(failed.phtPath));
}

TEST_F(PhotometryTest, AstrometryFailureWritesNothing) {
  // Only the catalogue rows of four frame stars.
  std::vector<CatalogueRow> four;
  // Four rows of stars known to be on the frame; the log below shows that this is too few.
  for (int i = 0; i < 4; ++i) four.push_back(field.rows[static_cast<size_t>(field.rowOfFrameStar[static_cast<size_t>(i)])]);
  field.rows = four;
  WriteInputs();
  EXPECT_EQ(Run(), AstrometryStatus::NotEnoughCatalogueStars);
  EXPECT_EQ(log.back(), "Not enough of common (0) or catalogue (4) stars!");
  // The selected frame file is never created, so the folder stays empty.
  EXPECT_TRUE(std::filesystem::is_empty(folder / "frames"));
}

TEST_F(PhotometryTest, ImageNameForm) {
  options.nameByImage = 1;
  WriteInputs();
  ASSERT_EQ(Run(), AstrometryStatus::Ok);
  // The frame's name with its extension replaced by .pht.
  EXPECT_EQ(written, folder / "frames/sa98_001.pht");
  EXPECT_TRUE(std::filesystem::exists(written));
}

TEST_F(PhotometryTest, FilterFromTheHeaderCannotLeaveTheFrameFolder) {
  WriteInputs();
  ASSERT_EQ(Run("../../x/V"), AstrometryStatus::Ok);
  // Path separators in the filter become '_' in the file name, while the dots stay.
  EXPECT_EQ(written, folder / "frames/.._.._x_V_SA98_3123.4568.pht");
  ASSERT_TRUE(std::filesystem::exists(written));
  // The FIELD line keeps the value as it came.
  EXPECT_EQ(SplitCrLf(ReadWholeFile(written))[0], "FIELD                 =   ../../x/V_SA98");
  // Nothing was written beside or above the frame folder.
  for (const auto& e : std::filesystem::directory_iterator(folder.str()))
    EXPECT_NE(e.path().extension(), ".pht") << e.path();
}

TEST_F(PhotometryTest, HeliocentricJulianDate) {
  options.convertToHjd = 1;
  WriteInputs();
  ASSERT_EQ(Run(), AstrometryStatus::Ok);
  // The file name keeps the plain JD.
  EXPECT_EQ(written, folder / "frames/V_SA98_3123.4568.pht");
  const auto lines = SplitCrLf(ReadWholeFile(written));
  // Header values start at column 23.
  const double jd = std::stod(lines[2].substr(23));
  const double ra = std::stod(lines[4].substr(23));
  const double dec = std::stod(lines[5].substr(23));
  // The correction takes the JD less 2400000.5 and the header's own RA and Dec; the result is
  // shifted back.
  const double expected = astro::HeliocentricCorrection(kJd - 2400000.5, ra, dec) + 2400000.5;
  // 2e-8 day covers the header's eight-decimal rounding.
  EXPECT_NEAR(jd, expected, 2e-8);
  EXPECT_GT(std::fabs(jd - kJd), 1e-4);  // the correction is minutes, not nothing
}

// Only the sky position, magnitude and flag matter to the calibration.
StarEntry At(double ra, double dec, double mag = 0.0, char flag = '-') {
  StarEntry s;
  s.ra = ra;
  s.dec = dec;
  s.mag = mag;
  s.flag = flag;
  return s;
}

// The expected results show that a comparison star is taken within both tolerances only while
// flagged c, and is then re-flagged n so it is used once. The returned mean averages the frame
// magnitudes that found one; with -10 and -12 it is -11. Stars not flagged c keep their flags.
TEST(CalibrateMagnitudes, FirstFrameStarTakesAComparisonStarOnce) {
  const double ra = 0.001, dec = 0.01;  // tolerances
  struct Case {
    const char* what;
    std::vector<StarEntry> frame, catalogue;
    int found;
    float mean;
    std::string flagsAfter;
  } cases[] = {
      {"two frame stars near one comparison star: the first takes it",
       {At(5.0, 10.0, -10.0), At(5.0002, 10.002, -12.0)},
       {At(5.0001, 10.001, 0, 'c')},
       1, -10.0f, "n"},
      {"the second frame star takes another comparison star within its own tolerances",
       {At(5.0, 10.0, -10.0), At(5.0008, 10.0, -12.0)},
       {At(5.0004, 10.0, 0, 'c'), At(5.0012, 10.0, 0, 'c')},
       2, -11.0f, "nn"},
      {"a star takes the first comparison star in stored order, leaving the next",
       {At(5.0, 10.0, -10.0)},
       {At(5.0005, 10.0, 0, 'c'), At(5.0, 10.0, 0, 'c')},
       1, -10.0f, "nc"},
      {"only stars flagged c count",
       {At(5.0, 10.0, -10.0)},
       {At(5.0, 10.0, 0, '-'), At(5.0, 10.0, 0, 'n')},
       0, 0.0f, "-n"},
      {"right ascensions compare across 0 h",
       {At(23.99999, 0.0, -10.0), At(0.0003, 5.0, -11.0)},
       {At(0.00001, 0.0, 0, 'c'), At(23.9998, 5.0, 0, 'c')},
       2, -10.5f, "nn"},
      {"across 0 h the tolerance still holds",
       {At(23.9995, 0.0, -10.0)},
       {At(0.0006, 0.0, 0, 'c')},
       0, 0.0f, "c"},
      {"strict tolerances",
       {At(5.0, 10.0, -10.0)},
       {At(5.0, 10.0 + 0.0100001, 0, 'c'), At(5.0 + 0.0010001, 10.0, 0, 'c')},
       0, 0.0f, "cc"},
  };
  for (Case& c : cases) {
    // The mean starts at 99, so the cases with no match show that it is set to 0.
    float mean = 99.0f;
    EXPECT_EQ(CalibrateMagnitudes(c.frame, c.catalogue, ra, dec, mean), c.found) << c.what;
    EXPECT_EQ(mean, c.mean) << c.what;
    std::string flags;
    for (const StarEntry& s : c.catalogue) flags += s.flag;
    EXPECT_EQ(flags, c.flagsAfter) << c.what;
  }
}

// JDs below 2450000 give a negative part (-123.4567), and JDs above 2460000 get five integer
// digits. A bare frame name gives a bare PHT name.
TEST(PhotometryFilePath, NamingForms) {
  struct Case {
    const char* selected;
    const char* label;
    double jd;
    bool byImage;
    const char* expected;
  } cases[] = {
      {"/d/frame.fits", "V_SA98", 2453123.456789, false, "/d/V_SA98_3123.4568.pht"},
      {"/d/frame.fits", "V_SA98", 2449876.5432611, false, "/d/V_SA98_-123.4567.pht"},
      {"/d/frame.fits", "V_SA98", 2460123.45671, false, "/d/V_SA98_10123.4567.pht"},
      {"frame.fits", "R_M31", 2453000.0, false, "R_M31_3000.0000.pht"},
      {"/d/frame.fits", "V_SA98", 2453123.456789, true, "/d/frame.pht"},
      {"/d/run.1/frame.fits", "V_SA98", 2453123.456789, true, "/d/run.1/frame.pht"},
      {"./night/frame.fits", "V_SA98", 2453123.456789, true, "./night/frame.pht"},
      {"/d/frame.v2.fits", "V_SA98", 2453123.456789, true, "/d/frame.pht"},
      {"/d/frame", "V_SA98", 2453123.456789, true, "/d/frame.pht"},
      {"/d/frame.fits", "V/../../x_SA98", 2453123.456789, false, "/d/V_.._.._x_SA98_3123.4568.pht"},
      {"/d/frame.fits", "a\\b:c*_F", 2453123.456789, false, "/d/a_b_c__F_3123.4568.pht"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PhotometryFilePath(c.selected, c.label, c.jd, c.byImage), c.expected) << c.selected;
  }
  EXPECT_EQ(XyDatFilePath("/d/run.1/frame.fits"), "/d/run.1/frame.dat");
  EXPECT_EQ(XyDatFilePath("../frame.fits"), "../frame.dat");
  EXPECT_EQ(XyDatFilePath("/d/frame.fits"), "/d/frame.dat");
  // A part that is exactly .. becomes __, and a newline becomes '_'.
  EXPECT_EQ(SafeFileNamePart(".."), "__");
  EXPECT_EQ(SafeFileNamePart("V\nR"), "V_R");
  EXPECT_EQ(PhotometryFieldLabel("V", "SA98"), "V_SA98");
}

}  // namespace
}  // namespace kestrune
