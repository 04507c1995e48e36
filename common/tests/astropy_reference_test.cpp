// Checks against files and values made by astropy (an independent FITS and
// astronomy implementation), generated once per run into a temp folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "common/angle_units.h"
#include "common/astro_time.h"
#include "common/fits_reader.h"

namespace {

namespace fs = std::filesystem;

// The reference script runs once per suite and writes every expected .txt and .fits file into one
// folder. Each test reads only from there.
class AstropyReference : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps concurrent runs from sharing a folder.
    folder_ = fs::path(::testing::TempDir()) / ("astro_common_ref_" + std::to_string(getpid()));
    fs::create_directories(folder_);
    // REFERENCE_PYTHON and REFERENCE_SCRIPT are macros supplied at build time. Each path is quoted
    // so that blanks survive the shell.
    const std::string command = std::string("\"") + REFERENCE_PYTHON + "\" \"" + REFERENCE_SCRIPT + "\" \"" +
                                folder_.string() + "\"";
    status_ = std::system(command.c_str());
  }
  static void TearDownTestSuite() {
    // This overload of remove_all reports errors through the error_code instead of throwing, so a
    // failed cleanup does not fail the suite.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  // A nonzero script status fails every test here before its body runs.
  void SetUp() override {
    ASSERT_EQ(status_, 0) << "the astropy reference script failed (" << REFERENCE_PYTHON
                          << " needs astropy and numpy)";
  }

  static fs::path folder_;
  static int status_;
};

fs::path AstropyReference::folder_;
int AstropyReference::status_ = -1;

TEST_F(AstropyReference, PixelsReadAsAstropyReadsThem) {
  const char* cases[] = {"int16_plain", "uint16_bzero", "int16_scaled",  "int32_plain",
                         "uint32_bzero", "int32_scaled", "float32", "extension_int16"};
  for (const char* name : cases) {
    SCOPED_TRACE(name);
    std::ifstream expected(folder_ / (std::string(name) + ".txt"));
    int naxis1 = 0, naxis2 = 0, bitpix = 0, hdu = 0;
    // Each .txt file starts with naxis1, naxis2, bitpix and the HDU index, followed by one value
    // per pixel in file order.
    ASSERT_TRUE(expected >> naxis1 >> naxis2 >> bitpix >> hdu);

    // The reducer reads primary images; the viewer also finds the extension.
    const fits::FitsReadMode mode = hdu == 0 ? fits::FitsReadMode::ReducerMode : fits::FitsReadMode::ViewerMode;
    std::ifstream file(folder_ / (std::string(name) + ".fits"), std::ios::binary);
    ASSERT_TRUE(file.is_open());
    fits::FitsHeader header;
    EXPECT_EQ(fits::ReadFitsHeader(file, mode, header), fits::FitsStatus::Ok);
    // An image in the first extension follows a primary header of exactly one block.
    EXPECT_EQ(header.primaryBlocks, hdu == 0 ? 0 : 1);
    ASSERT_EQ(header.naxis1, naxis1);
    ASSERT_EQ(header.naxis2, naxis2);
    ASSERT_EQ(header.bitpix, bitpix);

    std::vector<unsigned char> raw;
    ASSERT_EQ(fits::ReadFitsPixels(file, naxis1, naxis2, bitpix, raw, true, true).elements,
              static_cast<long long>(naxis1) * naxis2);
    const std::vector<float> pixels =
        fits::ConvertFitsPixels(raw.data(), raw.size() / fits::FitsElementSize(bitpix), bitpix, header.bscale,
                                header.bzero);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(naxis1) * naxis2);
    int mismatches = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      double value = 0;
      ASSERT_TRUE(expected >> value);
      const float want = static_cast<float>(value);
      // Every mismatch is counted, but only the first five are reported.
      if (pixels[i] != want && mismatches++ < 5) {
        ADD_FAILURE() << "pixel " << i << ": ours " << pixels[i] << ", astropy " << want;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

// Angle between two directions, arcseconds.
double SeparationArcsec(double ra1h, double dec1, double ra2h, double dec2) {
  const double k = tellwyn::kRadiansPerDegree;
  const double a1 = ra1h * 15 * k, a2 = ra2h * 15 * k, d1 = dec1 * k, d2 = dec2 * k;
  const double x = std::cos(d1) * std::cos(a1) - std::cos(d2) * std::cos(a2);
  const double y = std::cos(d1) * std::sin(a1) - std::cos(d2) * std::sin(a2);
  const double z = std::sin(d1) - std::sin(d2);
  return 2 * std::asin(std::sqrt(x * x + y * y + z * z) / 2) / k * 3600;
}

TEST_F(AstropyReference, PrecessionAgreesWithFk5) {
  std::ifstream in(folder_ / "precession.txt");
  double from, ra, dec, raRef, decRef;
  int rows = 0;
  double worst = 0;
  // Each row holds the starting epoch, RA and Dec, and the reference position at 2025.
  while (in >> from >> ra >> dec >> raRef >> decRef) {
    double outRa = 0, outDec = 0;
    astro::PrecessCoordinates(ra, dec, from, 0, 0, outRa, outDec, 2025.0);
    const double sep = SeparationArcsec(outRa, outDec, raRef, decRef);
    worst = std::max(worst, sep);
    EXPECT_LT(sep, 1.0) << from << " " << ra << " " << dec;
    // The moved positions must differ from the start, or the test proves nothing.
    EXPECT_GT(SeparationArcsec(ra, dec, raRef, decRef), 50.0);
    ++rows;
  }
  // Requiring more than 200 rows stops an empty or truncated file from passing silently.
  EXPECT_GT(rows, 200);
  RecordProperty("worst_arcsec", std::to_string(worst));
}

TEST_F(AstropyReference, HeliocentricCorrectionAgreesOverAYear) {
  std::ifstream in(folder_ / "helio.txt");
  double mjd, ra, dec, ltt;
  int rows = 0;
  double worst = 0;
  while (in >> mjd >> ra >> dec >> ltt) {
    // Each helio.txt row holds MJD, RA, Dec and the light-time correction in days. The difference
    // is converted to seconds for the 20 s bound.
    const double ours = astro::HeliocentricCorrection(mjd, ra, dec) - mjd;
    const double diffSeconds = std::abs(ours - ltt) * 86400;
    worst = std::max(worst, diffSeconds);
    EXPECT_LT(diffSeconds, 20.0) << mjd << " " << ra << " " << dec;
    ++rows;
  }
  EXPECT_GT(rows, 200);
  RecordProperty("worst_seconds", std::to_string(worst));
}

}  // namespace
