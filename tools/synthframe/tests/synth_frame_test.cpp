/*
 * Unit tests for the synthetic frame renderer and its FITS writer. Each test renders with fixed
 * options and checks measured results against the model: flux, centroid and width of single stars,
 * noise spread and seeding, flat and dark arithmetic, the flat pattern, the bounds of the random
 * star field, the 80-character card layout, and a round trip through the common FITS reader. The
 * round trip also runs fitsverify when the build names one.
 */
#include "tools/synthframe/synth_frame.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "common/fits_reader.h"

namespace synth {
namespace {

namespace fs = std::filesystem;

// A frame with a constant sky of 100 and no read or Poisson noise, so each pixel minus 100 is
// exactly the star light.
SynthFrameOptions Quiet(int w, int h) {
  SynthFrameOptions o;
  o.width = w;
  o.height = h;
  o.sky = 100.0;
  o.readNoise = 0.0;
  o.poissonNoise = false;
  return o;
}

TEST(RenderFrame, StarFluxAndCentreAreConserved) {
  struct Case {
    double x, y, flux, fwhm;
  };
  // Positions off pixel centres and a narrow 1.5 px star check that sub-pixel placement and
  // sampling keep the moments.
  const Case cases[] = {{20.0, 20.0, 10000.0, 2.5}, {17.3, 24.6, 55000.0, 3.1}, {25.5, 15.5, 800.0, 1.5}};
  for (const Case& c : cases) {
    const auto pixels = RenderFrame({{c.x, c.y, c.flux, c.fwhm}}, Quiet(40, 40));
    double sum = 0, sx = 0, sy = 0, sxx = 0;
    // First and second moments of the sky-subtracted light over the row-major 40x40 grid (index r
    // * 40 + col).
    for (int r = 0; r < 40; ++r)
      for (int col = 0; col < 40; ++col) {
        const double v = pixels[r * 40 + col] - 100.0;
        sum += v;
        sx += v * col;
        sy += v * r;
        sxx += v * (col - c.x) * (col - c.x);
      }
    // Tolerance 1e-4 of the flux: for 10000 ADU the sum must lie within 1 ADU.
    EXPECT_NEAR(sum, c.flux, 1e-4 * c.flux);
    EXPECT_NEAR(sx / sum, c.x, 1e-3);
    EXPECT_NEAR(sy / sum, c.y, 1e-3);
    // 2.35482 converts FWHM to sigma. Integrating over a pixel adds the 1/12 variance of a unit
    // box: FWHM 2.5 gives s = 1.0617 and an expected 1.1271 + 0.0833 = 1.2104.
    const double s = c.fwhm / 2.35482;
    EXPECT_NEAR(sxx / sum, s * s + 1.0 / 12.0, 0.01);  // pixel-integrated variance
  }
}

// With no stars the frame is sky plus noise. At the default gain the photon variance equals the
// sky (1000), and read noise adds 10^2 = 100, giving 1100.
TEST(RenderFrame, NoiseHasTheRequestedSpreadAndIsSeeded) {
  SynthFrameOptions o;
  o.width = o.height = 200;
  o.sky = 1000.0;
  o.readNoise = 10.0;
  o.seed = 9;
  const auto a = RenderFrame({}, o);
  const double mean = std::accumulate(a.begin(), a.end(), 0.0) / a.size();
  double var = 0;
  for (float v : a) var += (v - mean) * (v - mean);
  var /= a.size() - 1;
  EXPECT_NEAR(mean, 1000.0, 0.5);
  EXPECT_NEAR(var, 1000.0 + 100.0, 0.03 * 1100.0);

  // The same seed reproduces the frame exactly, and another seed changes it.
  EXPECT_EQ(RenderFrame({}, o), a);
  o.seed = 10;
  EXPECT_NE(RenderFrame({}, o), a);
  o.gain = 4.0;  // photon noise shrinks with the gain
  const auto b = RenderFrame({}, o);
  double varB = 0;
  // Measured around the known sky of 1000 and divided by n; gain 4 gives 1000 / 4 + 100 = 350.
  for (float v : b) varB += (v - 1000.0) * (v - 1000.0);
  varB /= b.size();
  EXPECT_NEAR(varB, 250.0 + 100.0, 0.05 * 350.0);
}

TEST(RenderFrame, FlatMultipliesAndDarkAdds) {
  SynthFrameOptions o = Quiet(4, 2);
  // The 4x2 grid is row-major. The sky is multiplied by the flat, but the dark (darkCurrent plus
  // darkPattern) is not: 100 * 0.5 + 7 + 1 = 58 and 100 * 0.25 + 7 + 7 = 39.
  o.flatPattern = {1.0f, 0.5f, 2.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.25f};
  o.darkCurrent = 7.0;
  o.darkPattern = {0, 1, 2, 3, 4, 5, 6, 7};
  const auto pixels = RenderFrame({}, o);
  const std::vector<float> expected = {107, 58, 209, 110, 111, 112, 113, 39};
  EXPECT_EQ(pixels, expected);
}

// 101x81 has an exact centre pixel (50, 40) at 1.0, and depth 0.3 brings the corners down to 0.7.
TEST(MakeFlatPattern, CentreBrighterThanCorners) {
  const auto flat = MakeFlatPattern(101, 81, 0.3, 0.0, 1);
  EXPECT_NEAR(flat[40 * 101 + 50], 1.0f, 1e-6f);
  EXPECT_NEAR(flat[0], 0.7f, 1e-6f);
  EXPECT_NEAR(flat[80 * 101 + 100], 0.7f, 1e-6f);
  // With no depth and ripple 0.02, values stay within 1 ± 0.02 and differ between neighbours.
  const auto rippled = MakeFlatPattern(50, 50, 0.0, 0.02, 4);
  for (float v : rippled) {
    EXPECT_GE(v, 0.98f);
    EXPECT_LE(v, 1.02f);
  }
  EXPECT_NE(rippled[0], rippled[1]);
}

TEST(RandomStarField, InsideTheMarginAndWithinTheFluxRange) {
  // Margin 10 in 300x200 bounds x to [10, 289] and y to [10, 189].
  const auto stars = RandomStarField(500, 300, 200, 10.0, 1000.0, 50000.0, 2.7, 3);
  ASSERT_EQ(stars.size(), 500u);
  for (const auto& s : stars) {
    EXPECT_GE(s.x, 10.0);
    EXPECT_LE(s.x, 289.0);
    EXPECT_GE(s.y, 10.0);
    EXPECT_LE(s.y, 189.0);
    EXPECT_GE(s.flux, 1000.0);
    EXPECT_LE(s.flux, 50000.0);
    EXPECT_EQ(s.fwhm, 2.7);
  }
  // The fifth star of a 5-star draw equals the fifth of the 500-star draw, so with the same seed
  // each star does not depend on the count.
  EXPECT_EQ(RandomStarField(5, 300, 200, 10.0, 1000.0, 50000.0, 2.7, 3)[4].x, stars[4].x);
}

TEST(FormatCard, LayoutOfStringsNumbersAndComments) {
  // A card is always 80 characters: keyword padded to 8, "= ", and a quoted string padded to at
  // least 8 characters inside the quotes.
  EXPECT_EQ(FormatCard({"OBJECT", "M31", true, ""}), "OBJECT  = 'M31     '" + std::string(60, ' '));
  // A number is right-justified to end in column 30, then " / " and the comment.
  EXPECT_EQ(FormatCard({"EXPTIME", "60.000", false, "s"}).substr(0, 34), "EXPTIME =               60.000 / s");
  // An embedded quote is doubled; "it''s" takes 5 of the 8 padded characters.
  EXPECT_EQ(FormatCard({"NOTE", "it's", true, ""}).substr(0, 20), "NOTE    = 'it''s   '");  // 8 stored characters
  EXPECT_EQ(FormatCard({"X", std::string(100, 'a'), true, ""}).size(), 80u);
}

TEST(WriteFits16, ReadsBackThroughTheFitsReader) {
  // The process id in the name keeps test runs at the same time from sharing a file.
  const auto path = fs::temp_directory_path() / ("synthframe_write_" + std::to_string(::getpid()) + ".fits");
  // Rounding (1234.4 to 1234, 1234.6 to 1235), clipping (-5 to 0, 70000 to 65535) and the 16-bit
  // limits.
  const std::vector<float> pixels = {0.0f, 1234.4f, 1234.6f, -5.0f, 70000.0f, 65535.0f, 32768.0f, 1.0f};
  FrameHeader header;
  header.dateObs = "2018-04-17T03:35:22";
  header.timeObs = "03:35:22";
  header.exposure = 45.5;
  header.filter = "R";
  header.object = "SA98";
  header.extra = {{"OBSERVER", "Tellwyn", true, ""}, {"CCD-TEMP", "-20.5", false, "deg C"}};
  std::string error;
  ASSERT_TRUE(WriteFits16(path.string(), pixels, 4, 2, header, &error)) << error;
  // One 2880-byte block for the header and one for the data, since 8 pixels of 2 bytes are padded
  // to a whole block.
  EXPECT_EQ(fs::file_size(path), 2u * 2880u);

  std::ifstream in(path, std::ios::binary);
  fits::FitsHeader h;
  ASSERT_EQ(fits::ReadFitsHeader(in, fits::FitsReadMode::ReducerMode, h), fits::FitsStatus::Ok);
  EXPECT_EQ(h.bitpix, 16);
  EXPECT_EQ(h.naxis1, 4);
  EXPECT_EQ(h.naxis2, 2);
  // BZERO 32768 stores unsigned values in signed 16-bit integers.
  EXPECT_EQ(h.bzero, 32768.0f);
  EXPECT_EQ(fits::FindFitsKeyword(h.cards, h.cardCount, "DATE-OBS").value_or(""), "2018-04-17T03:35:22");
  EXPECT_EQ(fits::FindFitsKeyword(h.cards, h.cardCount, "TIME-OBS").value_or(""), "03:35:22");
  EXPECT_EQ(fits::FindFitsKeyword(h.cards, h.cardCount, "EXPTIME").value_or(""), "45.500");
  EXPECT_EQ(fits::FindFitsKeyword(h.cards, h.cardCount, "FILTER").value_or(""), "R");
  EXPECT_EQ(fits::FindFitsKeyword(h.cards, h.cardCount, "OBJECT").value_or(""), "SA98");
  EXPECT_EQ(fits::FindFitsKeyword(h.cards, h.cardCount, "OBSERVER").value_or(""), "Tellwyn");
  EXPECT_EQ(fits::FindFitsKeyword(h.cards, h.cardCount, "CCD-TEMP").value_or(""), "-20.5");
  std::vector<unsigned char> raw;
  ASSERT_EQ(fits::ReadFitsPixels(in, 4, 2, 16, raw, true, true).elements, 8);
  const auto values = fits::ConvertFitsPixels(raw.data(), 8, 16, h.bscale, h.bzero);
  const std::vector<float> expected = {0.0f, 1234.0f, 1235.0f, 0.0f, 65535.0f, 65535.0f, 32768.0f, 1.0f};
  EXPECT_EQ(values, expected);

  if (std::string(FITSVERIFY_PROGRAM).empty()) GTEST_SKIP() << "fitsverify not installed";
  const std::string command = std::string(FITSVERIFY_PROGRAM) + " -q '" + path.string() + "' > /dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  fs::remove(path);
}

TEST(WriteFits16, LeavesOutEmptyKeywordsAndRefusesShortArrays) {
  const auto path = fs::temp_directory_path() / ("synthframe_sparse_" + std::to_string(::getpid()) + ".fits");
  FrameHeader header;
  // A negative exposure and the empty default strings leave their keywords out.
  header.exposure = -1.0;
  ASSERT_TRUE(WriteFits16(path.string(), std::vector<float>(6, 5.0f), 3, 2, header));
  std::ifstream in(path, std::ios::binary);
  fits::FitsHeader h;
  ASSERT_EQ(fits::ReadFitsHeader(in, fits::FitsReadMode::ReducerMode, h), fits::FitsStatus::Ok);
  for (const char* key : {"DATE-OBS", "TIME-OBS", "EXPTIME", "FILTER", "OBJECT"})
    EXPECT_FALSE(fits::FindFitsKeyword(h.cards, h.cardCount, key).has_value()) << key;
  std::string error;
  // 5 values for a 3x2 frame are refused with a message.
  EXPECT_FALSE(WriteFits16(path.string(), std::vector<float>(5, 0.0f), 3, 2, header, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(WriteFits16("/no/such/folder/x.fits", std::vector<float>(6, 0.0f), 3, 2, header, &error));
  fs::remove(path);
}

}  // namespace
}  // namespace synth
