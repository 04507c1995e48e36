#include "reducer/astrometry/solve_astrometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <set>

#include "common/angle_units.h"
#include "reducer/astrometry/sky_projection.h"
#include "reducer/astrometry/tests/synthetic_field.h"
#include "reducer/astrometry/tests/test_folder.h"

namespace kestrune {
namespace {

using testing::MakeSyntheticField;
using testing::SyntheticField;
using testing::SyntheticFieldOptions;
using testing::TestFolder;
using testing::WriteApcFile;

constexpr double kRad = tellwyn::kRadiansPerDegree;

double SeparationArcsec(double ra1, double dec1, double ra2, double dec2) {
  const double c = std::sin(dec1 * kRad) * std::sin(dec2 * kRad) +
                   std::cos(dec1 * kRad) * std::cos(dec2 * kRad) * std::cos((ra1 - ra2) * 15 * kRad);
  return std::acos(std::min(1.0, c)) / kRad * 3600.0;
}

// Least-squares similarity transform from the frame positions of the known
// stars to their true standard coordinates around (ra0, dec0), in the
// solver's convention; gives its rotation (degrees) and scale.
void FitTruth(const SyntheticField& field, double ra0, double dec0, double& phi, double& scale) {
  // X = a x + b y + tx, Y = -b x + a y + ty with X = -xi, Y = eta (arcsec).
  double n = 0, sx = 0, sy = 0, sX = 0, sY = 0, sxx = 0, sxX = 0, syY = 0, syX = 0, sxY = 0;
  for (const StarEntry& f : field.frame) {
    if (f.dec < -90.0) continue;
    double xi = 0, eta = 0;
    StandardCoordinates(ra0, dec0, f.ra, f.dec, xi, eta);
    const double X = -xi * 3600.0, Y = eta * 3600.0;
    n += 1;
    sx += f.x;
    sy += f.y;
    sX += X;
    sY += Y;
    sxx += f.x * f.x + f.y * f.y;
    sxX += f.x * X;
    syY += f.y * Y;
    syX += f.y * X;
    sxY += f.x * Y;
  }
  const double d = n * sxx - sx * sx - sy * sy;
  const double a = (n * (sxX + syY) - sx * sX - sy * sY) / d;
  const double b = (n * (syX - sxY) - sy * sX + sx * sY) / d;
  phi = std::atan2(b, a) / kRad;
  scale = std::hypot(a, b);
}

class SolveTest : public ::testing::Test {
 protected:
  AstrometricSolution Solve(const SyntheticFieldOptions& o, const SyntheticField& field,
                            const IdentificationSettings& settings) {
    WriteApcFile(folder / "f.apc", "F", o.centreRa, o.centreDec, field.rows);
    // The registry centre is off the frame centre by 0.05 and -0.03 degrees.
    ApcRegistryEntry entry{"F", folder / "f.apc",
                           o.centreRa + 0.05 / 15.0 / std::cos(o.centreDec * kRad),
                           o.centreDec - 0.03};
    return SolveAstrometry(field.frame, entry, o.epoch, o.width, o.height, settings,
                           [this](const std::string& l) { log.push_back(l); });
  }

  TestFolder folder;
  std::vector<std::string> log;
};

TEST_F(SolveTest, RecoversRotationScaleAndCentre) {
  struct Case {
    double rotation, scaleFactor, ra, dec;
  } cases[] = {
      {3.7, 1.007, 5.5, 30.0},
      {-12.3, 0.993, 0.02, 10.0},  // centre next to 0 h: the box wraps
      {0.1, 1.0, 14.0, -65.0},     // never tried at +0.1: the refinement closes the gap
  };
  for (const Case& c : cases) {
    SyntheticFieldOptions o;
    o.rotation = c.rotation;
    o.scale = 13.8 * c.scaleFactor;
    o.centreRa = c.ra;
    o.centreDec = c.dec;
    o.catalogueStars = 400;
    o.extraFrameStars = 150;
    const SyntheticField field = MakeSyntheticField(o);
    const int known = static_cast<int>(field.frame.size()) - o.extraFrameStars;
    ASSERT_GT(known, 40);
    log.clear();
    const AstrometricSolution s = Solve(o, field, IdentificationSettings());
    SCOPED_TRACE(c.rotation);
    ASSERT_EQ(s.status, AstrometryStatus::Ok);
    EXPECT_TRUE(log.empty());
    // The rotation and scale of the solution are those of the true frame
    // seen around the solution centre (the centre moves the meridian the
    // angle is measured from): a direct least-squares fit of the truth.
    double truePhi = 0, trueScale = 0;
    FitTruth(field, s.centreRa, s.centreDec, truePhi, trueScale);
    EXPECT_NEAR(truePhi, c.rotation, 0.1);
    EXPECT_NEAR(s.transform.phi, truePhi, 0.01);
    EXPECT_NEAR(s.transform.scale / trueScale, 1.0, 0.001);
    EXPECT_NEAR(trueScale / o.scale, 1.0, 0.001);
    EXPECT_LT(s.rms, 0.1);
    EXPECT_GE(s.pairCount, static_cast<int>(0.9 * known));
    EXPECT_LE(s.pairCount, known);
    EXPECT_FALSE(s.catalogue.empty());
    EXPECT_EQ(s.catalogueCount, static_cast<int>(s.catalogue.size()));
    const double co = std::cos(s.transform.phi * tellwyn::kRadiansPerDegreeAstrometric);
    const double si = std::sin(s.transform.phi * tellwyn::kRadiansPerDegreeAstrometric);
    const auto toSky = [&](double x, double y, double& ra, double& dec) {
      const double p = (x * co + y * si + s.transform.dx) * s.transform.scale / 3600.0;
      const double q = (-x * si + y * co + s.transform.dy) * s.transform.scale / 3600.0;
      SkyFromOffsets(s.centreRa, s.centreDec, p, q, ra, dec);
    };
    // The frame's centre pixel lands within a pixel of its true position.
    double ra = 0, dec = 0;
    toSky(o.width / 2, o.height / 2, ra, dec);
    EXPECT_LT(SeparationArcsec(ra, dec, o.centreRa, o.centreDec), o.scale);
    // And every known frame star maps back onto its own sky position.
    double worst = 0.0;
    for (const StarEntry& f : field.frame) {
      if (f.dec < -90.0) continue;  // a faint star without a known position
      toSky(f.x, f.y, ra, dec);
      worst = std::max(worst, SeparationArcsec(ra, dec, f.ra, f.dec));
    }
    EXPECT_LT(worst, 0.2 * o.scale);
  }
}

// In a dense field the wrong rotations before the right one still find
// chance pairs and refine on them; each trial must start again from the
// configured scale, or the scale wanders off and the right rotation is
// missed as well.
TEST_F(SolveTest, WrongRotationTrialsDoNotSpoilTheScaleOfLaterTrials) {
  for (double rotation : {-12.3, 6.4}) {
    SyntheticFieldOptions o;
    o.rotation = rotation;
    o.scale = 13.8;
    o.centreRa = 0.02;
    o.centreDec = 10.0;
    o.catalogueStars = 500;
    o.extraFrameStars = 150;
    const SyntheticField field = MakeSyntheticField(o);
    log.clear();
    const AstrometricSolution s = Solve(o, field, IdentificationSettings());
    SCOPED_TRACE(rotation);
    ASSERT_EQ(s.status, AstrometryStatus::Ok);
    EXPECT_GT(s.trials, 1);
    EXPECT_NEAR(s.transform.scale / o.scale, 1.0, 0.002);
    EXPECT_LT(s.rms, 0.1);
  }
}

// A registry centre a few tenths of a degree off: the offset peak of the
// first pass lands on the wrong place for these fields, so the accepted trial
// solves around a point up to 250 pixels from the frame centre. The written
// centre must still be the frame centre and the rotation the one there.
TEST_F(SolveTest, SolutionCentreIsTheFrameCentreEvenWhenTheFirstOffsetIsWrong) {
  struct Case {
    unsigned seed;
    double raOffset, decOffset;  // registry centre minus frame centre, degrees on the sky
  } cases[] = {
      {104, 0.4 * std::sin(4.0), 0.4 * std::cos(5.2)},
      {106, 0.4 * std::sin(6.0), 0.4 * std::cos(7.8)},
      {110, 0.4 * std::sin(10.0), 0.4 * std::cos(13.0)},
      {114, 0.4 * std::sin(14.0), 0.4 * std::cos(18.2)},
  };
  for (const Case& c : cases) {
    SyntheticFieldOptions o;
    o.rotation = 2.37;
    o.scale = 13.83;
    o.centreRa = 23.19;
    o.centreDec = 53.0;
    o.width = 512;
    o.height = 512;
    o.halfWidth = 3.2;
    o.halfHeight = 3.2;
    o.catalogueStars = 1600;
    o.extraFrameStars = 100;
    o.seed = c.seed;
    const SyntheticField field = MakeSyntheticField(o);
    WriteApcFile(folder / "f.apc", "F", o.centreRa, o.centreDec, field.rows);
    const ApcRegistryEntry entry{"F", folder / "f.apc",
                                 o.centreRa + c.raOffset / 15.0 / std::cos(o.centreDec * kRad),
                                 o.centreDec + c.decOffset};
    log.clear();
    const AstrometricSolution s = SolveAstrometry(field.frame, entry, o.epoch, o.width, o.height,
                                                  IdentificationSettings(),
                                                  [this](const std::string& l) { log.push_back(l); });
    SCOPED_TRACE(c.seed);
    ASSERT_EQ(s.status, AstrometryStatus::Ok);
    double x = 0, y = 0;
    testing::SkyToPixel(o, s.centreRa, s.centreDec, x, y);
    EXPECT_LT(std::hypot(x - o.width / 2, y - o.height / 2), 1.0);
    EXPECT_NEAR(s.transform.phi, o.rotation, 0.01);
    EXPECT_NEAR(s.transform.scale / o.scale, 1.0, 0.0005);
    EXPECT_LT(s.rms, 0.1);
    EXPECT_EQ(s.catalogueCount, static_cast<int>(s.catalogue.size()));
    // Every known star maps back onto its own sky position.
    double worst = 0.0;
    for (const StarEntry& f : field.frame) {
      if (f.dec < -90.0) continue;
      double ra = 0, dec = 0;
      FrameToSky(s.transform, s.centreRa, s.centreDec, f.x, f.y, ra, dec);
      worst = std::max(worst, SeparationArcsec(ra, dec, f.ra, f.dec));
    }
    EXPECT_LT(worst, 0.05 * o.scale);
  }
}

TEST_F(SolveTest, TooFewCatalogueStars) {
  SyntheticFieldOptions o;
  o.catalogueStars = 5;
  o.halfWidth = 0.3;
  o.halfHeight = 0.3;
  SyntheticField field = MakeSyntheticField(o);
  const AstrometricSolution s = Solve(o, field, IdentificationSettings());
  EXPECT_EQ(s.status, AstrometryStatus::NotEnoughCatalogueStars);
  EXPECT_EQ(s.trials, 199);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "Not enough of common (0) or catalogue (5) stars!");
}

TEST_F(SolveTest, MissingCatalogueFile) {
  SyntheticFieldOptions o;
  const SyntheticField field = MakeSyntheticField(o);
  ApcRegistryEntry entry{"F", folder / "missing.apc", 5.5, 30.0};
  const AstrometricSolution s = SolveAstrometry(field.frame, entry, 2000.0, o.width, o.height,
                                                IdentificationSettings(),
                                                [this](const std::string& l) { log.push_back(l); });
  EXPECT_EQ(s.status, AstrometryStatus::NotEnoughCatalogueStars);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "Unable to open catalogue file!");
  EXPECT_EQ(log[1], folder / "missing.apc");
  EXPECT_EQ(log[2], "Not enough of common (0) or catalogue (0) stars!");
}

TEST_F(SolveTest, TooFewCommonStarsAfterAllTrials) {
  SyntheticFieldOptions o;
  SyntheticField field = MakeSyntheticField(o);
  field.frame.resize(30);
  IdentificationSettings settings;
  settings.minCommonStars = 31;
  const AstrometricSolution s = Solve(o, field, settings);
  EXPECT_EQ(s.status, AstrometryStatus::NotEnoughCommonStars);
  EXPECT_EQ(s.trials, 199);
  ASSERT_EQ(log.size(), 1u);
  const std::string prefix = "Not enough of common (";
  ASSERT_EQ(log[0].rfind(prefix, 0), 0u) << log[0];
  const int common = std::stoi(log[0].substr(prefix.size()));
  EXPECT_GE(common, 0);
  EXPECT_LE(common, 30);
  EXPECT_NE(log[0].find(") or catalogue (" + std::to_string(s.catalogueCount) + ") stars!"),
            std::string::npos);
}

TEST_F(SolveTest, NonPositiveMinimumOfCommonStarsStillNeedsTwoPairs) {
  SyntheticFieldOptions o;
  SyntheticField field = MakeSyntheticField(o);
  field.frame.resize(1);
  for (int minimum : {0, -5}) {
    IdentificationSettings settings;
    settings.minCommonStars = minimum;
    settings.rotationRange = 0.3f;
    log.clear();
    const AstrometricSolution s = Solve(o, field, settings);
    EXPECT_EQ(s.status, AstrometryStatus::NotEnoughCommonStars) << minimum;
    ASSERT_EQ(log.size(), 1u);
  }
}

TEST_F(SolveTest, RangeBelowTheStepGivesNoSolution) {
  SyntheticFieldOptions o;
  const SyntheticField field = MakeSyntheticField(o);
  IdentificationSettings settings;
  settings.rotationRange = 0.05f;
  const AstrometricSolution s = Solve(o, field, settings);
  EXPECT_EQ(s.status, AstrometryStatus::CannotTransform);
  EXPECT_EQ(s.trials, 0);
  EXPECT_EQ(log, std::vector<std::string>{"Cannot transform!"});
}

TEST_F(SolveTest, RmsAboveTheFixedLimitFailsEvenWhenTheSettingAcceptsIt) {
  SyntheticFieldOptions o;
  o.positionNoise = 0.45;  // about 0.6 pixel rms
  const SyntheticField field = MakeSyntheticField(o);
  IdentificationSettings settings;
  settings.maxError = 1.0f;
  const AstrometricSolution s = Solve(o, field, settings);
  EXPECT_GT(s.rms, 0.4);
  EXPECT_LT(s.rms, 1.0);
  EXPECT_EQ(s.trials, 1);  // accepted by the search at once
  EXPECT_EQ(s.status, AstrometryStatus::CannotTransform);
  EXPECT_EQ(log, std::vector<std::string>{"Cannot transform!"});
}

TEST_F(SolveTest, LastTrialAboveTheSettingButWithinTheLimitIsKept) {
  SyntheticFieldOptions o;
  const SyntheticField field = MakeSyntheticField(o);
  IdentificationSettings settings;
  settings.maxError = 0.0f;       // no trial is ever accepted by the search
  settings.rotationRange = 0.1f;  // one trial, at 0
  const AstrometricSolution s = Solve(o, field, settings);
  EXPECT_EQ(s.trials, 1);
  EXPECT_EQ(s.status, AstrometryStatus::Ok);
  EXPECT_GT(s.rms, 0.0);
  EXPECT_LT(s.rms, 0.1);
  EXPECT_TRUE(log.empty());
}

TEST(TrialRotation, AlternatesWithTheNegativeSideFirst) {
  const double expected[] = {0.0, -0.1, 0.2, -0.3, 0.4};
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(TrialRotation(k, 0.1f), expected[k], 1e-6);
  EXPECT_NEAR(TrialRotation(198, 0.1f), 19.8, 1e-5);
}

TEST(TrialCount, SinglePrecisionSettings) {
  EXPECT_EQ(TrialCount(20.0f, 0.1f), 199);
  EXPECT_EQ(TrialCount(0.05f, 0.1f), 0);
  EXPECT_EQ(TrialCount(10.0f, 1.0f), 10);
  EXPECT_EQ(TrialCount(20.0f, 0.0f), 1);   // no step: only the trial at 0
  EXPECT_EQ(TrialCount(20.0f, -1.0f), 1);
  EXPECT_EQ(TrialCount(20.0f, 1e-30f), kMaxRotationTrials);  // bounded, never hours per frame
}

// The numbers reports print for each outcome, and a message of its own for
// every one of them.
TEST(KestruneAstrometryStatus, CodesAndMessages) {
  const std::pair<AstrometryStatus, int> cases[] = {
      {AstrometryStatus::Ok, 0},
      {AstrometryStatus::NotEnoughCatalogueStars, -203},
      {AstrometryStatus::NotEnoughCommonStars, -204},
      {AstrometryStatus::CannotTransform, -205},
      {AstrometryStatus::CalibrationFailed, -206},
      {AstrometryStatus::CannotOpenOutput, -105},
  };
  std::set<std::string> messages;
  for (const auto& [status, code] : cases) {
    EXPECT_EQ(AstrometryStatusCode(status), code);
    messages.insert(AstrometryStatusMessage(status));
  }
  EXPECT_EQ(messages.size(), std::size(cases));
}

}  // namespace
}  // namespace kestrune
