// End-to-end run of the main job on a shorter series of frames: renders the
// RT And field, reduces it with kestrune, builds and searches the database
// with morvane, and checks the results against what was planted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/angle_units.h"
#include "tools/demo_frames/demo_field.h"
#include "tools/demo_frames/flagged_stars.h"
#include "tools/demo_frames/frame_scene.h"
#include "tools/demo_frames/period_report.h"
#include "tools/demo_frames/truth_file.h"
#include "common/text_format.h"

namespace {

namespace fs = std::filesystem;

// The main job's series (fewer frames leave too few points per star for the
// AoV search's default threshold) on another realisation of the noise,
// conditions and background stars than the main job's.
constexpr int kFrames = 60;
constexpr int kNights = 30;
constexpr int kSeed = 2;
constexpr double kPixelArcsec = 13.8;

struct PhtRow {
  double ra = 0, dec = 0, mag = 0, err = 0, fwhm = 0, x = 0, y = 0;
};

struct PhtFile {
  std::string path;
  std::string field;
  int nstars = -1;
  double jd = 0, equinox = 0, ra = 0, dec = 0, rotation = 0, scale = 0, astError = 0;
  std::vector<PhtRow> rows;
};

// Reads a PHT file: nine "LABEL = value" header lines, then seven numbers per row.
bool ReadPht(const fs::path& path, PhtFile& pht) {
  std::ifstream in(path);
  if (!in) return false;
  pht.path = path.string();
  std::string line;
  for (int i = 0; i < 9; ++i) {
    if (!std::getline(in, line)) return false;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    std::string label = line.substr(0, eq);
    label.erase(label.find_last_not_of(' ') + 1);
    std::istringstream value(line.substr(eq + 1));
    if (label == "FIELD") value >> pht.field;
    else if (label == "NSTARS") value >> pht.nstars;
    else if (label == "JD") value >> pht.jd;
    else if (label == "EQUINOX") value >> pht.equinox;
    else if (label == "RA (hours)") value >> pht.ra;
    else if (label == "DEC (deg)") value >> pht.dec;
    else if (label == "FIELD ROTATION (deg)") value >> pht.rotation;
    else if (label == "PIXSCALE") value >> pht.scale;
    else if (label == "AST_ERROR (pix)") value >> pht.astError;
    else return false;
  }
  PhtRow r;
  while (in >> r.ra >> r.dec >> r.mag >> r.err >> r.fwhm >> r.x >> r.y) pht.rows.push_back(r);
  return true;
}

// Nearest PHT row to a position; its separation in arcsec goes to `sep`.
const PhtRow* Nearest(const PhtFile& pht, double ra, double dec, double& sep) {
  const PhtRow* best = nullptr;
  sep = 1e9;
  const double cosDec = std::cos(dec * tellwyn::kRadiansPerDegree);
  for (const PhtRow& r : pht.rows) {
    // Cheap box first; the exact separation only for close rows.
    if (std::abs(r.dec - dec) * 3600 > 60 || std::abs(r.ra - ra) * 54000 * cosDec > 60) continue;
    const double d = demo::SeparationArcsec(ra, dec, r.ra, r.dec);
    if (d < sep) {
      sep = d;
      best = &r;
    }
  }
  return best;
}

class DemoEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    work_ = new fs::path(DEMO_WORK_DIR);
    const fs::path log = fs::path(DEMO_WORK_DIR).string() + ".log";
    const std::string command = std::string("bash '") + DEMO_SCRIPT + "' '" + DEMO_BUILD_DIR +
                                "' --frames " + std::to_string(kFrames) + " --nights " +
                                std::to_string(kNights) + " --seed " + std::to_string(kSeed) + " --work '" + work_->string() + "' > '" +
                                log.string() + "' 2>&1";
    status_ = std::system(command.c_str());
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    output_ = new std::string(text.str());

    truth_ = new demo::Truth;
    std::string error;
    truthRead_ = demo::ReadTruthFile((*work_ / "frames" / "truth.txt").string(), *truth_, error);

    // The field the script renders (1024 px frames, the default rotation).
    const demo::DemoFieldRequest request =
        demo::FieldRequestFor(DEMO_CATALOGS_DIR, 1024, demo::CameraGeometry{}.rotation, kSeed);
    field_ = new demo::DemoField;
    fieldBuilt_ = demo::BuildDemoField(request, *field_, error);

    phts_ = new std::vector<PhtFile>;
    if (fs::is_directory(*work_ / "frames"))
      for (const fs::directory_entry& e : fs::directory_iterator(*work_ / "frames"))
        if (e.path().extension() == ".pht") {
          PhtFile p;
          if (ReadPht(e.path(), p)) phts_->push_back(p);
        }
  }

  static void TearDownTestSuite() {
    delete work_;
    delete output_;
    delete truth_;
    delete field_;
    delete phts_;
  }

  void SetUp() override {
    ASSERT_EQ(status_, 0) << *output_;
    ASSERT_TRUE(truthRead_);
    ASSERT_TRUE(fieldBuilt_);
  }

  // The PHT file of a frame, found by its mid-exposure JD.
  static const PhtFile* PhtOf(const demo::TruthFrame& frame) {
    for (const PhtFile& p : *phts_)
      if (std::abs(p.jd - frame.midJd) < 2e-6) return &p;
    return nullptr;
  }

  // Whether a field star lies at least `margin` pixels inside a frame.
  static bool Inside(const demo::FieldStar& star, const demo::TruthFrame& frame, double epoch,
                     double margin) {
    demo::FrameConditions c;
    c.shiftX = frame.shiftX;
    c.shiftY = frame.shiftY;
    double x, y;
    demo::StarPixel(*field_, star, epoch, c, x, y);
    return x > margin && y > margin && x < truth_->width - margin && y < truth_->height - margin;
  }

  // Catalogue stars without another catalogue star within `radius` arcsec.
  static bool Isolated(const demo::FieldStar& star, double radius) {
    for (const demo::FieldStar& o : field_->stars)
      if (&o != &star && o.catalogueIndex >= 0 && o.vmag < star.vmag + 4 &&
          demo::SeparationArcsec(star.ra, star.dec, o.ra, o.dec) < radius)
        return false;
    return true;
  }

  static fs::path* work_;
  static int status_;
  static std::string* output_;
  static demo::Truth* truth_;
  static bool truthRead_;
  static demo::DemoField* field_;
  static bool fieldBuilt_;
  static std::vector<PhtFile>* phts_;
};

fs::path* DemoEndToEnd::work_ = nullptr;
int DemoEndToEnd::status_ = -1;
std::string* DemoEndToEnd::output_ = nullptr;
demo::Truth* DemoEndToEnd::truth_ = nullptr;
bool DemoEndToEnd::truthRead_ = false;
demo::DemoField* DemoEndToEnd::field_ = nullptr;
bool DemoEndToEnd::fieldBuilt_ = false;
std::vector<PhtFile>* DemoEndToEnd::phts_ = nullptr;

TEST_F(DemoEndToEnd, EveryFrameGivesAPhtFileAndTheReportSaysSo) {
  ASSERT_EQ(truth_->frames.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(phts_->size(), static_cast<size_t>(kFrames));
  for (const demo::TruthFrame& f : truth_->frames) {
    const PhtFile* p = PhtOf(f);
    ASSERT_NE(p, nullptr) << "no PHT file for " << f.fileName;
    EXPECT_EQ(p->field, "V_RTAND");
    EXPECT_EQ(p->nstars, static_cast<int>(p->rows.size())) << p->path;
    EXPECT_GT(p->nstars, 400) << p->path;
    // The solution recovers the camera's scale; its rotation is measured
    // against north at the solution's own centre, which moves from frame to
    // frame, so it only stays near the camera's.
    EXPECT_NEAR(p->scale, truth_->pixelScale, 0.02) << p->path;
    EXPECT_NEAR(p->rotation, truth_->rotation, 1.0) << p->path;
    EXPECT_LT(p->astError, 0.4) << p->path;
  }
  const std::string reduced = "Frames reduced:         " + std::to_string(kFrames) + " of " +
                              std::to_string(kFrames) + ", PHT files written: " +
                              std::to_string(kFrames);
  EXPECT_NE(output_->find(reduced), std::string::npos) << *output_;
  EXPECT_NE(output_->find("RT And is the star "), std::string::npos) << *output_;
  EXPECT_TRUE(fs::exists(*work_ / "morvane" / "DBEs" / "V_RTAND.dbe"));
}

// Catalogue stars (positions with proper motion at each frame's epoch) are
// found in the PHT files within one pixel's worth of arcseconds.
TEST_F(DemoEndToEnd, PhtPositionsOfCatalogueStarsAgreeWithTheCatalogue) {
  int checked = 0, within = 0;
  std::vector<double> separations;
  for (const demo::TruthFrame& f : truth_->frames) {
    const PhtFile* p = PhtOf(f);
    ASSERT_NE(p, nullptr);
    for (const demo::FieldStar& s : field_->stars) {
      if (s.catalogueIndex < 0 || s.vmag < 7.5 || s.vmag > 10.3) continue;
      if (!Inside(s, f, p->equinox, 15.0) || !Isolated(s, 60.0)) continue;
      double ra, dec, sep;
      demo::StarAtEpoch(s, p->equinox, ra, dec);
      Nearest(*p, ra, dec, sep);
      ++checked;
      if (sep < kPixelArcsec) ++within;
      separations.push_back(sep);
    }
  }
  ASSERT_GT(checked, 100 * kFrames);
  std::sort(separations.begin(), separations.end());
  std::printf("positions: %d of %d within %.1f\", median %.2f\"\n", within, checked, kPixelArcsec,
              separations[separations.size() / 2]);
  EXPECT_GE(within, 0.98 * checked) << within << " of " << checked;
  EXPECT_LT(separations[separations.size() / 2], 2.0);
}

// Differential magnitudes of bright, isolated constant stars stay within
// 0.02 mag (standard deviation) over all frames.
TEST_F(DemoEndToEnd, BrightConstantStarsScatterLessThanTwoHundredthsOfAMagnitude) {
  int stars = 0;
  double worst = 0;
  for (const demo::FieldStar& s : field_->stars) {
    if (s.catalogueIndex < 0 || s.variable >= 0 || s.gcvsNumber != 0) continue;
    if (s.vmag < 8.3 || s.vmag > 9.5 || !Isolated(s, 90.0)) continue;
    std::vector<double> mags;
    bool everywhere = true;
    for (const demo::TruthFrame& f : truth_->frames) {
      const PhtFile* p = PhtOf(f);
      ASSERT_NE(p, nullptr);
      if (!Inside(s, f, p->equinox, 20.0)) {
        everywhere = false;
        break;
      }
      double ra, dec, sep;
      demo::StarAtEpoch(s, p->equinox, ra, dec);
      const PhtRow* r = Nearest(*p, ra, dec, sep);
      if (r && sep < kPixelArcsec) mags.push_back(r->mag);
    }
    if (!everywhere) continue;
    ++stars;
    ASSERT_EQ(mags.size(), truth_->frames.size()) << "V " << s.vmag << " at " << s.ra << " " << s.dec;
    double mean = 0;
    for (double m : mags) mean += m;
    mean /= mags.size();
    double var = 0;
    for (double m : mags) var += (m - mean) * (m - mean);
    const double sigma = std::sqrt(var / (mags.size() - 1));
    EXPECT_LT(sigma, 0.02) << "V " << s.vmag << " at " << s.ra << " " << s.dec;
    worst = std::max(worst, sigma);
    // The magnitudes are differential: near V minus the comparison mean.
    EXPECT_LT(std::abs(mean - (s.vmag - 8.8)), 0.6) << "V " << s.vmag;
  }
  EXPECT_GT(stars, 30);
  std::printf("scatter: %d bright constant stars, largest sigma %.4f mag\n", stars, worst);
}

// The report's precision lines (the demo reduces in the exact aperture
// mode): the bright constant stars scatter about as little as the CCD
// equation allows; the default aperture gives about 1.5 times the limit.
TEST_F(DemoEndToEnd, ReportedPrecisionIsNearTheCcdLimit) {
  ASSERT_NE(output_->find("Precision of bright constant stars (V 8.0-10.0"), std::string::npos) << *output_;
  const size_t at = output_->find("all ", output_->find("Precision of bright constant stars"));
  ASSERT_NE(at, std::string::npos) << *output_;
  std::istringstream line(output_->substr(at, output_->find('\n', at) - at));
  line.imbue(std::locale::classic());
  std::string word, unit;
  int stars = 0;
  double scatter = 0, limit = 0, ratio = 0;
  line >> word >> stars >> word >> scatter >> unit >> limit >> unit >> ratio;
  ASSERT_FALSE(line.fail()) << line.str();
  EXPECT_GT(stars, 50);
  EXPECT_GT(ratio, 0.85);
  EXPECT_LT(ratio, 1.15);
  EXPECT_NEAR(scatter / limit, ratio, 0.1);
  tellwyn::PrintC("precision: %d stars, %.1f mmag against a limit of %.1f mmag (%.2fx)\n", stars, scatter,
                  limit, ratio);
}

// The AoV search with its default settings flags RT And and the planted
// variables, and at most a few constant stars.
TEST_F(DemoEndToEnd, AovFlagsThePlantedVariablesAndFewOthers) {
  std::vector<demo::FlaggedStar> flagged;
  std::string error;
  ASSERT_TRUE(demo::ReadFlaggedStars((*work_ / "morvane" / "VARIABLES" / "V_RTAND").string(),
                                     *truth_, 20.0, flagged, error))
      << error;
  std::vector<int> found(truth_->variables.size(), 0);
  int others = 0;
  for (const demo::FlaggedStar& s : flagged) {
    if (s.truthVariable < 0) {
      ++others;
      continue;
    }
    ++found[s.truthVariable];
    const demo::TruthVariable& v = truth_->variables[s.truthVariable];
    EXPECT_GE(s.points, kFrames * 9 / 10) << v.name;
    // Differential magnitudes keep the amplitude of the variation (most of
    // it: the frames need not catch the deepest point of an eclipse).
    EXPECT_GT(s.faintest - s.brightest, 0.6 * (v.faintMag - v.brightMag)) << v.name;
    EXPECT_LT(s.faintest - s.brightest, 1.1 * (v.faintMag - v.brightMag) + 0.05) << v.name;
  }
  for (size_t v = 0; v < found.size(); ++v)
    EXPECT_EQ(found[v], 1) << truth_->variables[v].name << " flagged " << found[v] << " times";
  EXPECT_LE(others, 3) << *output_;
  std::printf("AoV: %zu flagged, %d of them constant stars\n", flagged.size(), others);
  // The morvane summary agrees with the light-curve files.
  std::ifstream info(*work_ / "logs" / "info.log");
  std::string line;
  int variableLines = 0;
  while (std::getline(info, line)) variableLines += line.find(" VARIABLE") != std::string::npos;
  EXPECT_EQ(variableLines, static_cast<int>(flagged.size()));
}

// The report lists the flagged stars with period and false-alarm
// probability from the search's results file, which holds every searched
// star; the pulsators' periods are recovered, RT And's as its period or an
// integer ratio of it, named in the report.
TEST_F(DemoEndToEnd, ReportGivesPeriodsAndHowRtAndsPeriodWasRecovered) {
  EXPECT_NE(output_->find("Periods of the flagged stars (AoV search, most significant first): "), std::string::npos)
      << *output_;
  EXPECT_NE(output_->find("  RT And: recovered period "), std::string::npos) << *output_;
  const fs::path folder = *work_ / "morvane" / "VARIABLES" / "V_RTAND";
  std::vector<demo::PeriodRow> rows;
  std::string error;
  ASSERT_TRUE(demo::ReadPeriodRows((folder / "aov-results.csv").string(), rows, error)) << error;
  std::ifstream info(*work_ / "logs" / "info.log");
  std::string line;
  int shown = -1;
  while (std::getline(info, line))
    if (line.rfind("VAR: ", 0) == 0) tellwyn::ScanC(line.c_str(), "VAR: %*d COM: %*d VIS: %d", &shown);
  EXPECT_EQ(static_cast<int>(rows.size()), shown);

  std::vector<demo::FlaggedStar> flagged;
  ASSERT_TRUE(demo::ReadFlaggedStars(folder.string(), *truth_, 20.0, flagged, error)) << error;
  for (const demo::FlaggedStar& s : flagged) {
    auto row = std::find_if(rows.begin(), rows.end(), [&](const demo::PeriodRow& r) { return r.name == s.name; });
    ASSERT_NE(row, rows.end()) << s.name;
    EXPECT_NE(output_->find(s.name + " "), std::string::npos);
    if (s.truthVariable < 0) continue;
    const demo::TruthVariable& v = truth_->variables[s.truthVariable];
    const std::string relation = demo::PeriodRelation(row->period, v.period, 0.002);
    if (v.name == "RT And") EXPECT_FALSE(relation.empty()) << row->period;
    else EXPECT_EQ(relation, "the period") << v.name << " " << row->period;
    EXPECT_LT(row->fap, 1e-4) << v.name;
  }
}

// A run starts from a clean work folder: what an earlier run left there is
// removed, while a folder that is not a demo work folder is left alone.
TEST_F(DemoEndToEnd, AWorkFolderIsRebuiltButAForeignFolderIsLeftAlone) {
  const fs::path again = work_->string() + "-again";
  fs::remove_all(again);
  fs::create_directories(again / "frames");
  std::ofstream(again / ".demo-work") << "";
  std::ofstream(again / "frames" / "stale.pht") << "left over\n";
  auto run = [&](const fs::path& folder) {
    const std::string command = std::string("bash '") + DEMO_SCRIPT + "' '" + DEMO_BUILD_DIR +
                                "' --frames 3 --nights 3 --size 512 --work '" + folder.string() +
                                "' > /dev/null 2>&1";
    return std::system(command.c_str());
  };
  // Three small frames are too few for a meaningful database search; only
  // the folder handling is checked, so the run's own status is not.
  (void)run(again);
  EXPECT_FALSE(fs::exists(again / "frames" / "stale.pht"));
  int fits = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(again / "frames"))
    fits += e.path().extension() == ".fits";
  EXPECT_EQ(fits, 3);
  EXPECT_TRUE(fs::exists(again / "kestrune" / "APCs" / "rtand.apc"));
  fs::remove_all(again);

  // Not ours: no marker and something inside.
  fs::create_directories(again);
  std::ofstream(again / "precious.txt") << "keep me\n";
  EXPECT_NE(run(again), 0);
  EXPECT_TRUE(fs::exists(again / "precious.txt"));
  EXPECT_FALSE(fs::exists(again / "frames"));
  fs::remove_all(again);
}

}  // namespace
