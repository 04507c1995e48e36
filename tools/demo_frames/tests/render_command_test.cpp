// The demo_frames program itself: frames written with the header the reducer
// needs, stars where the camera model puts them, and usage errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "common/astro_time.h"
#include "tools/demo_frames/demo_field.h"
#include "common/fits_reader.h"
#include "tools/demo_frames/frame_scene.h"
#include "tools/demo_frames/truth_file.h"

namespace {

namespace fs = std::filesystem;

// Runs the built demo_frames executable through the shell, with output discarded. It returns the
// exit code, or -1 if the process did not exit normally.
int RunDemoFrames(const std::string& arguments) {
  const std::string command = std::string("'") + DEMO_FRAMES_EXE + "' " + arguments + " > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Frame {
  fits::FitsHeader header;
  std::vector<float> pixels;
};

// Reads the header in reducer mode, then the pixels, and rejects a file with fewer than naxis1 *
// naxis2 values. The raw values are converted to floats with the header's BSCALE and BZERO.
bool ReadFrame(const fs::path& path, Frame& frame) {
  std::ifstream in(path, std::ios::binary);
  if (!in || fits::ReadFitsHeader(in, fits::FitsReadMode::ReducerMode, frame.header) != fits::FitsStatus::Ok) return false;
  std::vector<unsigned char> raw;
  const long long n = fits::ReadFitsPixels(in, frame.header.naxis1, frame.header.naxis2,
                                           frame.header.bitpix, raw, true, true).elements;
  if (n != static_cast<long long>(frame.header.naxis1) * frame.header.naxis2) return false;
  frame.pixels = fits::ConvertFitsPixels(raw.data(), n, frame.header.bitpix, frame.header.bscale,
                                         frame.header.bzero);
  return true;
}

std::string Keyword(const Frame& f, const char* name) {
  // "<missing>" makes an absent keyword show up in the failure message instead of throwing.
  return fits::FindFitsKeyword(f.header.cards, f.header.cardCount, name).value_or("<missing>");
}

TEST(RenderCommand, WritesFramesWithTheReducersKeywordsAndStarsWhereTheCameraPutsThem) {
  const fs::path out = fs::temp_directory_path() / ("demo_render_" + std::to_string(::getpid()));
  fs::remove_all(out);
  // Renders 3 frames over 2 nights on a 512 px chip with seed 3, using 2 jobs.
  ASSERT_EQ(RunDemoFrames("render --catalogs '" + std::string(DEMO_CATALOGS_DIR) + "' --out '" + out.string() +
                "' --frames 3 --nights 2 --size 512 --seed 3 --jobs 2"),
            0);
  demo::Truth truth;
  std::string error;
  ASSERT_TRUE(demo::ReadTruthFile((out / "truth.txt").string(), truth, error)) << error;
  ASSERT_EQ(truth.frames.size(), 3u);
  ASSERT_EQ(truth.variables.size(), 3u);
  EXPECT_EQ(truth.width, 512);
  EXPECT_TRUE(truth.mirrorX);

  demo::DemoField field;
  // Rebuilds the same field with the same size, default rotation and seed 3, so the background
  // stars match the rendered ones.
  ASSERT_TRUE(demo::BuildDemoField(
      demo::FieldRequestFor(DEMO_CATALOGS_DIR, 512, demo::CameraGeometry{}.rotation, 3), field, error));
  const demo::FieldStar& rtAnd = field.stars[field.variables[0].star];

  for (const demo::TruthFrame& t : truth.frames) {
    Frame f;
    ASSERT_TRUE(ReadFrame(out / t.fileName, f)) << t.fileName;
    EXPECT_EQ(f.header.bitpix, 16);
    // BITPIX 16 with BZERO 32768 stores unsigned 16-bit counts.
    EXPECT_EQ(f.header.bzero, 32768.0f);
    EXPECT_EQ(f.header.naxis1, 512);
    EXPECT_EQ(f.header.naxis2, 512);
    EXPECT_EQ(Keyword(f, "FILTER"), "V");
    EXPECT_EQ(Keyword(f, "OBJECT"), "RTAND");
    EXPECT_EQ(std::stod(Keyword(f, "EXPTIME")), 60.0);
    // The reducer's mid-exposure JD from the header texts is the truth's.
    double epoch = 0;
    const double start =
        astro::ParseObservationTime(Keyword(f, "DATE-OBS"), Keyword(f, "TIME-OBS"), false, epoch);
    EXPECT_NEAR(start + 30.0 / 86400, t.midJd, 2e-6) << t.fileName;

    // RT And: a bright star whose light is centred where the camera model
    // (mirrored x, rotation, pointing offset) puts it.
    demo::FrameConditions c;
    c.shiftX = t.shiftX;
    c.shiftY = t.shiftY;
    double x, y;
    demo::StarPixel(field, rtAnd, epoch, c, x, y);
    const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
    double sum = 0, sx = 0, sy = 0;
    // A sky-subtracted centroid over a 7x7 box must fall within 0.3 px of the modelled position.
    for (int j = cy - 3; j <= cy + 3; ++j)
      for (int i = cx - 3; i <= cx + 3; ++i) {
        const double v = f.pixels[j * 512 + i] - t.sky;
        sum += v;
        sx += v * i;
        sy += v * j;
      }
    EXPECT_GT(f.pixels[cy * 512 + cx], t.sky + 5000) << t.fileName;
    EXPECT_NEAR(sx / sum, x, 0.3) << t.fileName;
    EXPECT_NEAR(sy / sum, y, 0.3) << t.fileName;
    // Not mirrored the other way: a bright star well off the centre line has
    // its light at x, and nothing is at 512 - x (where no other star lies).
    int checked = 0;
    for (const demo::FieldStar& s : field.stars) {
      // Up to 3 stars brighter than V 9.5 are checked, and the loop stops checking after the
      // third.
      if (s.vmag > 9.5 || checked == 3) continue;
      double sx2, sy2;
      demo::StarPixel(field, s, epoch, c, sx2, sy2);
      // Keeping 60 px from the centre line puts the mirror image at least 120 px away. The 20 px
      // edge margin keeps both 5x5 boxes inside the image, because 512 - x then also lies in [20,
      // 492].
      if (std::abs(sx2 - 256) < 60 || sx2 < 20 || sx2 > 492 || sy2 < 20 || sy2 > 492) continue;
      const double mx = 512 - sx2;
      bool mirrorClear = true;
      for (const demo::FieldStar& o : field.stars) {
        double ox, oy;
        demo::StarPixel(field, o, epoch, c, ox, oy);
        // The star itself is in this loop, but its mirror is at least 120 px away, so it never
        // clears the flag.
        if (std::hypot(ox - mx, oy - sy2) < 12 && o.vmag < 13) mirrorClear = false;
      }
      if (!mirrorClear) continue;
      ++checked;
      const int ix = static_cast<int>(std::lround(sx2)), iy = static_cast<int>(std::lround(sy2));
      const int jx = static_cast<int>(std::lround(mx));
      float atStar = 0, atMirror = 0;
      for (int j = iy - 2; j <= iy + 2; ++j)
        for (int i = -2; i <= 2; ++i) {
          atStar = std::max(atStar, f.pixels[j * 512 + ix + i]);
          atMirror = std::max(atMirror, f.pixels[j * 512 + jx + i]);
        }
      EXPECT_GT(atStar, t.sky + 2000) << t.fileName << " V " << s.vmag;
      EXPECT_LT(atMirror, t.sky + 300) << t.fileName << " V " << s.vmag;
    }
    // The field must hold at least three such isolated bright stars in every frame.
    EXPECT_EQ(checked, 3);
  }
  fs::remove_all(out);
}

TEST(RenderCommand, RefusesBadCommandLines) {
  const std::string catalogs = std::string(" --catalogs '") + DEMO_CATALOGS_DIR + "'";
  const std::string out = " --out '" + (fs::temp_directory_path() / "demo_render_never").string() + "'";
  // Usage errors exit with 2, a failure at run time (missing catalogues) exits with 1, and --help
  // exits with 0.
  EXPECT_EQ(RunDemoFrames(""), 2);
  EXPECT_EQ(RunDemoFrames("paint" + catalogs + out), 2);
  EXPECT_EQ(RunDemoFrames("render" + catalogs), 2);                          // no --out
  EXPECT_EQ(RunDemoFrames("render" + out), 2);                               // no --catalogs
  EXPECT_EQ(RunDemoFrames("render" + catalogs + out + " --frames 0"), 2);
  EXPECT_EQ(RunDemoFrames("render" + catalogs + out + " --size 12x"), 2);
  EXPECT_EQ(RunDemoFrames("render" + catalogs + out + " --rotation 90"), 2);
  EXPECT_EQ(RunDemoFrames("render" + catalogs + out + " --frames"), 2);     // option without value
  EXPECT_EQ(RunDemoFrames("mark-comparisons" + catalogs), 2);               // no --apc
  EXPECT_EQ(RunDemoFrames("flagged --folder /nonexistent"), 2);             // no --truth
  // None of the usage errors may create the output folder.
  EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "demo_render_never"));
  EXPECT_EQ(RunDemoFrames("render --catalogs /nonexistent" + out), 1);
  // The run with missing catalogues may have created the folder, so it is removed.
  fs::remove_all(fs::temp_directory_path() / "demo_render_never");
  EXPECT_EQ(RunDemoFrames("--help"), 0);
}

}  // namespace
