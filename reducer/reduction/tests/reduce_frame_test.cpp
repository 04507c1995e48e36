/*
 * Tests the whole-frame reduction end to end. Each test writes synthetic 16-bit FITS frames into a
 * temporary folder of its own, runs ReduceFrame through the fixture's Reduce helper, and checks
 * the logged lines, the FrameInfo, the status and the star records. The fixture builds every
 * FrameJob from its registry_, settings_ and options_, so a test changes those members before
 * calling Reduce to alter the job. Reduce replaces lines_, stars_, info_ and status_ on every
 * call, which lets one test reduce several frames in turn and compare the results.
 */
#include "reducer/reduction/reduce_frame.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reducer/reduction/aperture_flux.h"
#include "reducer/reduction/frame_image.h"
#include "reducer/reduction/star_detection.h"
#include "reducer/reduction/star_list_file.h"
#include "tools/synthframe/synth_frame.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

// The object matches the second entry of the fixture's registry, so a frame written with this
// header is found in it and gets objectIndex 1. The 60 s exposure is what moves the expected
// Julian date half a minute past the header time in the first test.
synth::FrameHeader StandardHeader() {
  synth::FrameHeader header;
  header.dateObs = "2004-05-12";
  header.timeObs = "21:03:15";
  header.exposure = 60.0;
  header.filter = "V";
  header.object = "SA98";
  return header;
}

class ReduceFrameTest : public ::testing::Test {
 protected:
  // The folder name joins the process id and the test name, so concurrent test processes and
  // different tests never share files. remove_all runs before create_directories so that files
  // left by an interrupted earlier run cannot leak into this one.
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("kestrune_reduce_" + std::to_string(::getpid()) + "_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // The order of these entries is the order the header rejection test expects in its list of
    // registered fields.
    registry_ = {ApcRegistryEntry{"M31", "m31.apc", 0.7, 41.2},
                 ApcRegistryEntry{"SA98", "sa98.apc", 6.8, -0.3}};
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value. A
  // failed write is reported, and the path is still returned, so the reduction that follows fails
  // visibly too.
  std::string Write(const std::string& name, const std::vector<float>& pixels, int w, int h,
                    const synth::FrameHeader& header = StandardHeader()) {
    std::string error;
    EXPECT_TRUE(synth::WriteFits16(Path(name), pixels, w, h, header, &error)) << error;
    return Path(name);
  }

  // Defaults stand for no dark, no flat and no abort flag. The APC folder is never created; its
  // path matters only because the header rejection test expects it in the lookup message.
  FrameJob Job(const std::string& frame, const CalibrationFrame& dark = {}, const CalibrationFrame& flat = {},
               const std::atomic<bool>* abort = nullptr) const {
    FrameJob job;
    job.framePath = frame;
    job.registry = registry_;
    job.settings = settings_;
    job.options = options_;
    job.darkFrame = dark;
    job.flatField = flat;
    job.apcFolder = Path("APCs/");
    job.abortFit = abort;
    return job;
  }

  // Reduces the frame into stars_, info_ and status_; the number of star
  // records, or -1 for a rejected frame.
  int Reduce(const std::string& frame, const CalibrationFrame& dark = {},
             const CalibrationFrame& flat = {}, const std::atomic<bool>* abort = nullptr) {
    // Cleared here so that lines_ holds only the log of this reduction; the sink lambda appends to
    // it.
    lines_.clear();
    FrameReduction result = ReduceFrame(Job(frame, dark, flat, abort),
                                        [this](const std::string& l) { lines_.push_back(l); });
    stars_ = std::move(result.stars);
    info_ = result.info;
    status_ = result.status;
    // Any status other than Reduced maps to -1. A starless but accepted frame therefore returns 0,
    // not -1.
    return status_ == FrameStatus::Reduced ? static_cast<int>(stars_.size()) : -1;
  }

  // The star list as the 24-byte records it stands for.
  std::string StarListBytes() const {
    std::ostringstream out;
    for (const StarListRecord& r : stars_) WriteStarListRecord(out, r);
    return out.str();
  }

  std::vector<std::string> FileBytes(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
  }

  fs::path folder_;
  std::vector<ApcRegistryEntry> registry_;
  PhotometrySettings settings_;
  RunOptions options_;
  FrameInfo info_;
  // Starts as Reduced so that a test that never reduces does not read an uninitialised status.
  FrameStatus status_ = FrameStatus::Reduced;
  std::vector<std::string> lines_;
  std::vector<StarListRecord> stars_;
};

// A small field used by the calibration and failure tests.
struct SmallField {
  // Several tests write the literal 200 instead of this constant, so both have to change together.
  static constexpr int kSize = 200;
  // Four stars with distinct fluxes, each at least 45 pixels from every edge and well apart, so
  // every reduction of this field should report exactly four records.
  std::vector<synth::SynthStar> stars = {{50.3, 60.7, 60000, 2.6}, {140.6, 45.2, 120000, 2.6},
                                         {100.1, 150.4, 30000, 2.6}, {60.5, 130.8, 200000, 2.6}};
  // The fixed seed renders the same noise on every call. That is what lets tests compare star
  // lists byte for byte across separate renders and reductions.
  std::vector<float> Render(double dark = 0.0, std::vector<float> flat = {}) const {
    synth::SynthFrameOptions options;
    options.width = options.height = kSize;
    options.sky = 600.0;
    options.readNoise = 6.0;
    options.seed = 11;
    options.darkCurrent = dark;
    options.flatPattern = std::move(flat);
    return synth::RenderFrame(stars, options);
  }
};

// A plain frame with no calibration must give exactly three log lines: the object line, the time
// line and the detection summary.
TEST_F(ReduceFrameTest, SmallFieldLogsAndFillsFrameInfo) {
  const SmallField field;
  const auto frame = Write("frame.fits", field.Render(), SmallField::kSize, SmallField::kSize);
  const int n = Reduce(frame);
  ASSERT_EQ(n, 4);
  ASSERT_EQ(lines_.size(), 3u);
  EXPECT_EQ(lines_[0], "Object:SA98, Filter: V, Exp. Time [s]: 60");
  EXPECT_EQ(lines_[1], "UT: 21:03:15 2004-05-12  JD: 2453138.3776  (2004.36542)");
  EXPECT_EQ(lines_[2].rfind("4 stars detected with noise level: ", 0), 0u) << lines_[2];
  EXPECT_EQ(info_.width, SmallField::kSize);
  EXPECT_EQ(info_.height, SmallField::kSize);
  // 2453138.37725694 + 30/86400 = 2453138.37760417, that is, half of the 60 s exposure past the
  // header time. It rounds to the 2453138.3776 logged above.
  EXPECT_NEAR(info_.julianDate, 2453138.37725694 + 30.0 / 86400.0, 1e-8);
  EXPECT_NEAR(info_.epoch, 2004.36541714, 1e-7);
  // Index 1 is the second registry entry, the one whose object name the header carries.
  EXPECT_EQ(info_.objectIndex, 1);
  EXPECT_EQ(info_.filter, "V");
  // Each star record packs into 24 bytes, so four stars give 96.
  EXPECT_EQ(StarListBytes().size(), 4u * 24u);
}

// The default mode is the reference every stored PHT file was made with: its
// star list must be exactly the peak-pixel aperture of each accepted
// candidate, whatever the settings of the exact mode say.
TEST_F(ReduceFrameTest, DefaultModeIsUntouchedByTheExactModeSettings) {
  const SmallField field;
  const auto frame = Write("frame.fits", field.Render(), SmallField::kSize, SmallField::kSize);

  // The expected records, built from the detection and aperture steps.
  FloatImage image;
  ASSERT_EQ(ReadFloatImage(frame, image), ImageReadStatus::Ok);
  const int w = image.header.naxis1, h = image.header.naxis2;
  std::vector<float> filtered(image.pixels.size());
  FilterImage(image.pixels.data(), w, h, filtered.data());
  NoiseLevel noise;
  ASSERT_TRUE(MeasureNoiseLevel(filtered.data(), filtered.size(), noise));
  std::ostringstream expected(std::ios::binary);
  ScanCandidates(image.pixels.data(), filtered.data(), w, h, settings_, noise,
                 [&](const StarCandidate& c) {
                   // The mean FWHM must lie strictly between the two limits; a value equal to
                   // either limit is dropped.
                   if (!(settings_.minFwhm < c.meanFwhm && c.meanFwhm < settings_.maxFwhm)) return;
                   const float flux = ApertureFlux(image.pixels.data(), w, h, c.sky, c.column, c.row,
                                                   ApertureRadius(settings_, options_, c.meanFwhm));
                   // Written as a negation so that a NaN flux is dropped along with zero and
                   // negative fluxes.
                   if (!(flux > 0.0f)) return;
                   // The reported position is the peak column plus 2 and the peak row plus 1, plus
                   // the sub-pixel offsets. The error term 1.0857362 is 2.5/ln 10; for example, a
                   // flux of 10000 gives mag -10 and err 1.0857362/100 ≈ 0.0109.
                   WriteStarListRecord(expected, {c.column + 2.0f + c.dx, c.row + 1.0f + c.dy,
                                                  -2.5f * std::log10(flux), 1.0857362f / std::sqrt(flux),
                                                  c.meanFwhm, c.shift});
                 },
                 nullptr);

  struct Case {
    const char* what;
    float gain, readNoise;
  };
  // Gain and read noise are changed between runs; the default mode must produce identical bytes
  // with either pair.
  const Case cases[] = {{"defaults", 1.0f, 0.0f}, {"gain and read noise set", 2.7f, 11.0f}};
  for (const Case& c : cases) {
    settings_.gain = c.gain;
    settings_.readNoise = c.readNoise;
    ASSERT_EQ(Reduce(frame), 4) << c.what;
    EXPECT_EQ(StarListBytes(), expected.str()) << c.what;
  }

  // The exact mode measures the same stars at the same places, differently.
  options_.exactAperture = 1;
  ASSERT_EQ(Reduce(frame), 4);
  const std::vector<StarListRecord> exact = stars_;
  // The expected bytes are read back one record at a time, pairing each exact-mode record with the
  // default-mode record at the same position in the list.
  std::istringstream in(expected.str(), std::ios::binary);
  for (const StarListRecord& e : exact) {
    StarListRecord d{};
    ASSERT_TRUE(ReadStarListRecord(in, d));
    EXPECT_EQ(e.x, d.x);
    EXPECT_EQ(e.y, d.y);
    EXPECT_EQ(e.fwhm, d.fwhm);
    EXPECT_NE(e.mag, d.mag);
    EXPECT_NE(e.err, d.err);
  }
}

TEST_F(ReduceFrameTest, DarkFrameIsSubtractedExactly) {
  // The reduction does not see a constant offset (sky and flux are
  // differences), so the dark carries a pattern as well as its level.
  const SmallField field;
  const auto pixels = field.Render();
  std::vector<float> darkPixels(200 * 200), raised(200 * 200);
  for (int r = 0; r < 200; ++r)
    for (int c = 0; c < 200; ++c) {
      const int i = r * 200 + c;
      // Each value is 300 plus a number from 0 to 399, so the dark has a spatial pattern as well
      // as a level, as the comment above requires.
      darkPixels[i] = static_cast<float>(300 + (c * 7 + r * 13) % 400);
      // The pixels are rounded before the dark is added, so the raised frame holds whole numbers
      // and raised minus dark is exactly the rounded pixel. This lets the comparison with the
      // plain frame be exact.
      raised[i] = std::nearbyint(pixels[i]) + darkPixels[i];
    }
  const auto plain = Write("plain.fits", pixels, 200, 200);
  const auto darkened = Write("darkened.fits", raised, 200, 200);
  const auto dark = Write("dark.fits", darkPixels, 200, 200);

  ASSERT_EQ(Reduce(plain), 4);
  const auto expected = StarListBytes();
  // The second field of CalibrationFrame switches the frame on; 1 applies it and 0 leaves it
  // unused.
  ASSERT_EQ(Reduce(darkened, CalibrationFrame{dark, 1}), 4);
  EXPECT_EQ(StarListBytes(), expected);
  // A disabled dark is not applied.
  Reduce(darkened, CalibrationFrame{dark, 0});
  EXPECT_NE(StarListBytes(), expected);
}

TEST_F(ReduceFrameTest, ConstantFlatChangesNothing) {
  const SmallField field;
  const auto plain = Write("plain.fits", field.Render(), 200, 200);
  // A constant flat divided by its own mean is 1 at every pixel, so the list must match the
  // uncalibrated one byte for byte.
  const auto flat = Write("flat.fits", std::vector<float>(200 * 200, 20000.0f), 200, 200);
  ASSERT_EQ(Reduce(plain), 4);
  const auto expected = StarListBytes();
  ASSERT_EQ(Reduce(plain, {}, CalibrationFrame{flat, 1}), 4);
  EXPECT_EQ(StarListBytes(), expected);
}

TEST_F(ReduceFrameTest, FlatFieldRestoresMagnitudesUnderVignetting) {
  const SmallField field;
  const auto pattern = synth::MakeFlatPattern(200, 200, 0.8, 0.0, 3);
  const auto vignetted = Write("vignetted.fits", field.Render(0.0, pattern), 200, 200);
  std::vector<float> flatPixels(pattern.size());
  // Scaling the pattern to 30000 counts does not matter, because the flat is used relative to its
  // mean, as the DivideByFlat test below shows.
  for (std::size_t i = 0; i < pattern.size(); ++i) flatPixels[i] = 30000.0f * pattern[i];
  const auto flat = Write("flat.fits", flatPixels, 200, 200);

  // A uniform photometric zero point makes mag + 2.5 log10(flux) the same for every star.
  // Vignetting spreads it, and a flat correction should pull it back together. Records are matched
  // to rendered stars within 1 pixel after removing the +2/+1 position offset.
  auto spread = [&](const std::vector<StarListRecord>& records) {
    // Worst deviation of (mag + 2.5 log10 flux) from its mean over the stars.
    std::vector<double> offsets;
    for (const auto& star : field.stars)
      for (const auto& r : records)
        if (std::hypot(r.x - 2.0 - star.x, r.y - 1.0 - star.y) < 1.0)
          offsets.push_back(r.mag + 2.5 * std::log10(star.flux));
    EXPECT_EQ(offsets.size(), field.stars.size());
    double mean = 0;
    for (double o : offsets) mean += o / offsets.size();
    double worst = 0;
    for (double o : offsets) worst = std::max(worst, std::fabs(o - mean));
    return worst;
  };
  ASSERT_EQ(Reduce(vignetted), 4);
  const double uncorrected = spread(stars_);
  ASSERT_EQ(Reduce(vignetted, {}, CalibrationFrame{flat, 1}), 4);
  const double corrected = spread(stars_);
  // Uncorrected, the star magnitudes disagree by more than 0.04; after the flat, they must agree
  // within 0.02.
  EXPECT_GT(uncorrected, 0.04);
  EXPECT_LT(corrected, 0.02);
}

TEST_F(ReduceFrameTest, FlatWithDeadPixelsStaysFinite) {
  const SmallField field;
  const auto frame = Write("frame.fits", field.Render(), 200, 200);
  std::vector<float> flatPixels(200 * 200, 20000.0f);
  // Column 5 lies outside every star, but it gives the flat a whole column of zeros to handle.
  for (int r = 0; r < 200; ++r) flatPixels[r * 200 + 5] = 0.0f;  // a dead column
  // Row 61, column 50 is the peak pixel of the first star, at (50.3, 60.7), so the zero falls
  // inside its aperture.
  flatPixels[61 * 200 + 50] = 0.0f;                              // and a pixel in a star
  const auto flat = Write("flat.fits", flatPixels, 200, 200);
  const int n = Reduce(frame, {}, CalibrationFrame{flat, 1});
  ASSERT_EQ(n, 4);
  for (const auto& r : stars_) {
    EXPECT_TRUE(std::isfinite(r.mag));
    EXPECT_TRUE(std::isfinite(r.x));
    EXPECT_TRUE(std::isfinite(r.fwhm));
  }
  // The detection summary is the last line; a NaN or infinite noise level would print as text
  // containing "nan" or "inf".
  const std::string& summary = lines_.back();
  EXPECT_EQ(summary.find("nan"), std::string::npos) << summary;
  EXPECT_EQ(summary.find("inf"), std::string::npos) << summary;
}

TEST(DivideByFlat, ZeroFlatPixelsStayUncalibrated) {
  std::vector<float> image = {10, 20, 30, 40};
  // Worked through: the mean is (2+0+2+4)/4 = 2. Elements 0 and 2 are divided by 2/2 = 1 and stay
  // 10 and 30, and element 3 becomes 40/(4/2) = 20. Element 1, whose flat is 0, keeps its 20.
  const std::vector<float> flat = {2, 0, 2, 4};  // mean 2
  DivideByFlat(image.data(), flat.data(), image.size());
  EXPECT_EQ(image, (std::vector<float>{10, 20, 30, 20}));
  std::vector<float> other = {10, 20};
  // The mean of this flat is 0, so nothing can be normalised and the image is left as it was.
  const std::vector<float> zeroMean = {1, -1};
  DivideByFlat(other.data(), zeroMean.data(), other.size());
  EXPECT_EQ(other, (std::vector<float>{10, 20}));
}

TEST(SubtractDark, LowersEveryPixel) {
  std::vector<float> image = {100, 250.5f, -3};
  const std::vector<float> dark = {7, 7, 7};
  SubtractDark(image.data(), dark.data(), image.size());
  // No clamping at zero: -3 - 7 gives -10.
  EXPECT_EQ(image, (std::vector<float>{93, 243.5f, -10}));
}

TEST_F(ReduceFrameTest, FailuresTable) {
  const SmallField field;
  const auto pixels = field.Render();
  const auto frame = Write("frame.fits", pixels, 200, 200);
  // The dark is half as wide as the frame and the flat is one row taller, giving one mismatch in
  // each direction.
  const auto smallDark = Write("small_dark.fits", std::vector<float>(100 * 200, 10.0f), 100, 200);
  const auto tallFlat = Write("tall_flat.fits", std::vector<float>(200 * 201, 1.0f), 200, 201);
  // A frame cut off in the middle of its pixels.
  const std::string truncated = Path("truncated.fits");
  {
    std::ifstream in(frame, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(truncated, std::ios::binary);
    // The output keeps the 2880-byte header block and 120 of the 200 rows of 2-byte pixels, so the
    // file ends partway through the pixel data.
    out.write(bytes.data(), static_cast<std::streamsize>(2880 + 200 * 120 * 2));
  }
  const std::string missing = Path("missing.fits");
  // The frame's bytes with a change: its header alone, or another BITPIX.
  auto variant = [&](const char* name, const std::string& bitpix, bool headerOnly) {
    std::ifstream in(frame, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t card = 0; card < 2880; card += 80) {
      if (bytes.compare(card, 6, "BITPIX") == 0 && !bitpix.empty()) {
        // The keyword, the "= " and the value together fill 30 columns, with the value
        // right-aligned to the last of them; for "-64" that is 17 spaces before the value.
        std::string text = "BITPIX  = " + std::string(20 - bitpix.size(), ' ') + bitpix;
        text.resize(80, ' ');
        bytes.replace(card, 80, text);
      }
    }
    if (headerOnly) bytes.resize(2880);
    const std::string path = Path(name);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  };
  const std::string headerOnly = variant("header_only.fits", "", true);
  const std::string bytePixels = variant("bitpix8.fits", "8", false);
  const std::string doublePixels = variant("bitpix-64.fits", "-64", false);
  struct Case {
    const char* what;
    std::string frame;
    CalibrationFrame dark, flat;
    std::string lastLine;
    FrameStatus status;
  };
  // Faults in the dark or flat give CalibrationUnusable, while faults in the frame itself give
  // CannotOpen or PixelsUnreadable. Each message names the role of the file: file, dark frame or
  // flat field.
  const Case cases[] = {
      {"frame missing", missing, {}, {}, "I/O ERROR: Cannot open file '" + missing + "'!", FrameStatus::CannotOpen},
      {"dark missing", frame, {Path("nodark.fits"), 1}, {},
       "I/O ERROR: Cannot open file '" + Path("nodark.fits") + "'!", FrameStatus::CalibrationUnusable},
      {"flat missing", frame, {}, {Path("noflat.fits"), 1},
       "I/O ERROR: Cannot open file '" + Path("noflat.fits") + "'!", FrameStatus::CalibrationUnusable},
      {"dark of another size", frame, {smallDark, 1}, {},
       "I/O ERROR: Size of dark frame '" + smallDark + "' (100 x 200) differs from the frame (200 x 200)!", FrameStatus::CalibrationUnusable},
      {"flat of another size", frame, {}, {tallFlat, 1},
       "I/O ERROR: Size of flat field '" + tallFlat + "' (200 x 201) differs from the frame (200 x 200)!", FrameStatus::CalibrationUnusable},
      {"truncated frame", truncated, {}, {}, "I/O ERROR: Truncated pixel data in file '" + truncated + "'!", FrameStatus::PixelsUnreadable},
      {"truncated dark", frame, {truncated, 1}, {},
       "I/O ERROR: Truncated pixel data in dark frame '" + truncated + "'!", FrameStatus::CalibrationUnusable},
      // Nothing is allocated for pixels that are not there, and no image of
      // zeros is reduced for a pixel type the reducer cannot read.
      {"header only", headerOnly, {}, {},
       "I/O ERROR: Pixel data missing in file '" + headerOnly + "' (the file is far shorter than its header claims)!", FrameStatus::PixelsUnreadable},
      {"flat of header only", frame, {}, {headerOnly, 1},
       "I/O ERROR: Pixel data missing in flat field '" + headerOnly +
           "' (the file is far shorter than its header claims)!", FrameStatus::CalibrationUnusable},
      {"BITPIX 8", bytePixels, {}, {},
       "HEADER ERROR: Unsupported BITPIX 8 in file '" + bytePixels + "' (16, -16, 32 or -32 expected)!", FrameStatus::PixelsUnreadable},
      {"dark of BITPIX -64", frame, {doublePixels, 1}, {},
       "HEADER ERROR: Unsupported BITPIX -64 in dark frame '" + doublePixels + "' (16, -16, 32 or -32 expected)!", FrameStatus::CalibrationUnusable},
  };
  // A rejected frame gives no star records.
  ASSERT_EQ(Reduce(frame), 4);
  for (const Case& c : cases) {
    info_ = FrameInfo{};
    EXPECT_EQ(Reduce(c.frame, c.dark, c.flat), -1) << c.what;
    EXPECT_EQ(status_, c.status) << c.what;
    ASSERT_FALSE(lines_.empty()) << c.what;
    EXPECT_EQ(lines_.back(), c.lastLine) << c.what;
    EXPECT_TRUE(stars_.empty()) << c.what;
    // Even when the frame itself opened and only a calibration file failed, the returned info has
    // width 0.
    EXPECT_EQ(info_.width, 0) << c.what;
  }
}

TEST_F(ReduceFrameTest, HeaderRejectionStopsBeforeThePixels) {
  synth::FrameHeader header = StandardHeader();
  header.object = "NGC7000";
  header.filter = "R";
  const auto frame = Write("frame.fits", SmallField().Render(), 200, 200, header);
  EXPECT_EQ(Reduce(frame), -1);
  EXPECT_EQ(status_, FrameStatus::HeaderErrors);
  // The lookup message comes first, then the folder and the registered names, then the object
  // line. There is no time or detection line, because the reduction stops at the header.
  const std::vector<std::string> expected = {
      "OBJECT ERROR: Cannot find object in database!",
      "Looked up 'NGC7000' in " + Path("APCs/") + "; registered fields (closest first): M31, SA98",
      "Object:NGC7000, Filter: R, Exp. Time [s]: 60"};
  EXPECT_EQ(lines_, expected);
  // The filter is still read from the header even though the frame is rejected.
  EXPECT_EQ(info_.filter, "R");
  EXPECT_EQ(info_.objectIndex, -1);
  EXPECT_TRUE(stars_.empty());
}

// A file whose header cannot be read gets one line that says why, not the
// lines of every keyword the lookups then miss.
TEST_F(ReduceFrameTest, UnreadableHeaderSaysWhatIsWrong) {
  struct Case {
    const char* name;
    std::string content;  // empty: a folder of that name
    std::string line;     // with <path> for the path
  } cases[] = {
      {"short.fits", "SIMPLE  =                    T",
       "I/O ERROR: The FITS header of '<path>' is incomplete (the file is cut short or has no END card)!"},
      {"notes.fits", std::string(3000, 'x'), "I/O ERROR: '<path>' is not a FITS file!"},
      {"empty.fits", "x", "I/O ERROR: '<path>' is not a FITS file!"},
      {"folder.fits", "", "I/O ERROR: '<path>' is a folder, not a FITS file!"},
      {"huge.fits",
       std::string("SIMPLE  =                    T") + std::string(50, ' ') +
           "NAXIS1  =                -1024" + std::string(50, ' ') + "END" + std::string(77, ' ') +
           std::string(2880 - 240, ' '),
       "HEADER ERROR: Impossible image dimensions in '<path>' (NAXIS1 or NAXIS2 negative, or the "
       "image too large)!"},
  };
  for (const Case& c : cases) {
    const std::string path = Path(c.name);
    if (c.content.empty()) {
      fs::create_directories(path);
    } else {
      std::ofstream out(path, std::ios::binary);
      out << c.content;
    }
    lines_.clear();
    EXPECT_EQ(Reduce(path), -1) << c.name;
    EXPECT_EQ(status_, FrameStatus::HeaderUnreadable) << c.name;
    std::string expected = c.line;
    // The placeholder "<path>" is 6 characters long and is replaced by the real path.
    expected.replace(expected.find("<path>"), 6, path);
    // Exactly one line is expected, with no follow-up lines about missing keywords.
    EXPECT_EQ(lines_, std::vector<std::string>{expected}) << c.name;
    EXPECT_TRUE(stars_.empty()) << c.name;
  }
}

TEST_F(ReduceFrameTest, WorksWithoutALogSink) {
  const auto frame = Write("frame.fits", SmallField().Render(), 200, 200);
  // An empty LogSink must be allowed both on success and on failure.
  EXPECT_EQ(ReduceFrame(Job(frame), LogSink{}).stars.size(), 4u);
  EXPECT_EQ(ReduceFrame(Job(Path("nothing.fits")), LogSink{}).status, FrameStatus::CannotOpen);
}

TEST_F(ReduceFrameTest, StarListIsTheFramesOwnAndNeedsNoFile) {
  const auto frame = Write("frame.fits", SmallField().Render(), 200, 200);
  // Whatever the list held before is replaced, and nothing is written beside
  // the frame or in the working folder.
  stars_.assign(7, StarListRecord{1, 2, 3, 4, 5, 6});
  const auto before = fs::current_path();
  // The entries in the working directory are counted before reducing, to show that the reduction
  // adds none.
  const size_t filesHere = std::distance(fs::directory_iterator(before), fs::directory_iterator());
  ASSERT_EQ(Reduce(frame), 4);
  ASSERT_EQ(stars_.size(), 4u);
  // 5 is the FWHM planted in the old records, so none of them may survive the reduction.
  for (const StarListRecord& r : stars_) EXPECT_NE(r.fwhm, 5.0f);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);  // the frame
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(before), fs::directory_iterator())),
            filesHere);
}

TEST_F(ReduceFrameTest, AbortDuringNoiseFitRejectsTheFrame) {
  const auto frame = Write("frame.fits", SmallField().Render(), 200, 200);
  // The flag is already set when the reduction starts, so the noise fit aborts and the frame is
  // rejected.
  std::atomic<bool> abort{true};
  EXPECT_EQ(Reduce(frame, {}, {}, &abort), -1);
  EXPECT_EQ(status_, FrameStatus::NoiseFitFailed);
  ASSERT_FALSE(lines_.empty());
  EXPECT_EQ(lines_.back(), "Noise level fitting error!");
}

TEST_F(ReduceFrameTest, StarlessFrameWritesAnEmptyList) {
  synth::SynthFrameOptions options;
  options.width = options.height = 128;
  options.sky = 700.0;
  const auto frame = Write("empty.fits", synth::RenderFrame({}, options), 128, 128);
  stars_.assign(2, StarListRecord{1, 2, 3, 4, 5, 6});  // a list left from another frame
  // A frame with no stars is still reduced: the count is 0 rather than -1, and the list planted
  // before the call is emptied.
  EXPECT_EQ(Reduce(frame), 0);
  EXPECT_TRUE(stars_.empty());
  ASSERT_FALSE(lines_.empty());
  EXPECT_EQ(lines_.back().rfind("0 stars detected with noise level: ", 0), 0u);
}

TEST_F(ReduceFrameTest, ModernDateObsWithTimeIsAccepted) {
  synth::FrameHeader header = StandardHeader();
  header.dateObs = "2018-04-17T03:35:22";
  header.timeObs.clear();
  // TIME-OBS is absent and the exposure is 0, so the time shown after UT comes from the DATE-OBS
  // value itself.
  header.exposure = 0.0;
  const auto frame = Write("modern.fits", SmallField().Render(), 200, 200, header);
  EXPECT_EQ(Reduce(frame), 4);
  ASSERT_GE(lines_.size(), 2u);
  EXPECT_EQ(lines_[1].rfind("UT: 03:35:22 2018-04-17T03:35:22  JD: 2458225.64", 0), 0u) << lines_[1];
}

// The acceptance field: about 300 stars of known positions and fluxes.
TEST_F(ReduceFrameTest, RenderedFieldIsRecoveredAccurately) {
  const int size = 1024;
  synth::SynthFrameOptions options;
  options.width = options.height = size;
  options.sky = 500.0;
  options.readNoise = 5.0;
  options.seed = 2024;
  auto stars = synth::RandomStarField(300, size, size, 3.0, 1500.0, 380000.0, 2.6, 77);
  const auto frame = Write("field.fits", synth::RenderFrame(stars, options), size, size);
  const int n = Reduce(frame);
  ASSERT_GT(n, 0);
  const auto records = stars_;
  ASSERT_EQ(static_cast<int>(records.size()), n);
  ASSERT_FALSE(lines_.empty());
  // atoi reads the count at the start of the summary line, and the next line checks the wording
  // that follows it.
  EXPECT_EQ(std::atoi(lines_.back().c_str()), n);
  EXPECT_EQ(lines_.back().rfind(std::to_string(n) + " stars detected with noise level: ", 0), 0u);

  // sqrt(500 + 5²) ≈ 22.9, the sky's Poisson variance plus the read noise variance, per pixel.
  const double noiseSigma = std::sqrt(options.sky + options.readNoise * options.readNoise);
  // 2.6 / 2.35482 ≈ 1.104.
  const double s = 2.6 / 2.35482;
  // The fraction of a star's flux that falls in the central pixel when the star sits on a pixel
  // centre: erf(0.5/(1.104·√2))² ≈ 0.349² ≈ 0.122. It is the largest such fraction, so it is used
  // to bound saturation.
  const double centreMass = std::pow(std::erf(0.5 / (s * std::sqrt(2.0))), 2);  // worst case: centred
  int checked = 0;
  std::vector<double> brightOffsets;
  for (std::size_t i = 0; i < stars.size(); ++i) {
    const auto& star = stars[i];
    bool isolated = true;
    // A star counts as isolated only if no other rendered star lies within 16 pixels.
    for (std::size_t j = 0; j < stars.size() && isolated; ++j)
      if (j != i && std::hypot(stars[j].x - star.x, stars[j].y - star.y) < 16.0) isolated = false;
    // Peak of an off-centre star is lower than the centred one; take a safe bound.
    const double offX = star.x - std::round(star.x), offY = star.y - std::round(star.y);
    // The peak-pixel flux is the product of the per-axis Gaussian integrals over the pixel holding
    // the centre, so an off-centre star gets a lower peak than a centred one.
    const double peak = star.flux *
                        (0.5 * (std::erf((0.5 - offX) / (s * std::sqrt(2.0))) + std::erf((0.5 + offX) / (s * std::sqrt(2.0))))) *
                        (0.5 * (std::erf((0.5 - offY) / (s * std::sqrt(2.0))) + std::erf((0.5 + offY) / (s * std::sqrt(2.0)))));
    const bool inside = star.x > 12 && star.x < size - 13 && star.y > 12 && star.y < size - 13;
    // For example, a flux of 300000 gives 500 + 300000 × 0.122 ≈ 37100, under the 54000 limit.
    const bool unsaturated = options.sky + star.flux * centreMass < 54000.0;
    // Only isolated stars away from the edges, unsaturated and with a peak of at least 20 × 22.9 ≈
    // 458 counts are checked.
    if (!isolated || !inside || !unsaturated || peak < 20.0 * noiseSigma) continue;
    ++checked;
    int matches = 0;
    const StarListRecord* match = nullptr;
    for (const auto& r : records) {
      // Exactly one record within 2 pixels, after the +2/+1 offset, means the star was found once
      // and was not split into duplicates.
      if (std::hypot(r.x - 2.0 - star.x, r.y - 1.0 - star.y) < 2.0) {
        ++matches;
        match = &r;
      }
    }
    ASSERT_EQ(matches, 1) << "star at " << star.x << "," << star.y << " flux " << star.flux;
    EXPECT_NEAR(match->x - 2.0, star.x, 0.3);
    EXPECT_NEAR(match->y - 1.0, star.y, 0.3);
    EXPECT_NEAR(match->fwhm, 2.6, 0.4);
    // For bright stars the zero-point offset should be the same; their spread must stay below 0.02
    // mag.
    if (star.flux > 100000.0) brightOffsets.push_back(match->mag + 2.5 * std::log10(star.flux));
  }
  EXPECT_GT(checked, 150);
  ASSERT_GT(brightOffsets.size(), 10u);
  const auto [lo, hi] = std::minmax_element(brightOffsets.begin(), brightOffsets.end());
  EXPECT_LT(*hi - *lo, 0.02) << "magnitude differences of bright isolated stars";

  // Nothing is reported where there is no star.
  for (const auto& r : records) {
    double nearest = 1e9;
    for (const auto& star : stars) nearest = std::min(nearest, std::hypot(r.x - 2.0 - star.x, r.y - 1.0 - star.y));
    EXPECT_LT(nearest, 2.0) << "spurious record at " << r.x << "," << r.y;
  }
}

}  // namespace
}  // namespace kestrune
