/*
 * Tests the demo star field built from the Tycho-2 and GCVS catalogue files in DEMO_CATALOGS_DIR.
 * The field feeds the per-frame scene: PlanObservations gives the frames, ConditionsForFrame gives
 * each frame's seeing, shift and extinction, and FrameStars turns all three into pixel positions,
 * magnitudes and fluxes. The expected layout is fixed: variables[0] is RT And, two planted
 * non-eclipsing variables follow, and 700 synthetic background stars fill the field. The tests
 * also check that FieldRequestFor scales the background count with image area, that a fixed seed
 * reproduces the field exactly, and how StarAtEpoch applies proper motion.
 */
#include "tools/demo_frames/demo_field.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tools/demo_frames/frame_scene.h"

namespace {

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function that
// returns a value. If the build fails, the default field is returned and the callers fail on its
// sizes instead.
demo::DemoField Field() {
  demo::DemoFieldRequest request;
  request.tychoPath = std::string(DEMO_CATALOGS_DIR) + "/tycho2.cat";
  request.gcvsPath = std::string(DEMO_CATALOGS_DIR) + "/gcvs.cat";
  demo::DemoField field;
  std::string error;
  EXPECT_TRUE(demo::BuildDemoField(request, field, error)) << error;
  return field;
}

// RT And must be the catalogue star within 1 arcsec of kRtAndRa/kRtAndDec, carrying GCVS number
// 114484. The two planted variables are catalogue stars (catalogueIndex >= 0) without a GCVS
// number. Each lies within 1.2 deg (4320 arcsec) of the field centre and more than 120 arcsec from
// every other star.
TEST(BuildDemoField, RtAndAndTwoPlantedConstantStarsBecomeVariables) {
  const demo::DemoField field = Field();
  ASSERT_EQ(field.variables.size(), 3u);
  const demo::VariableStar& rt = field.variables[0];
  EXPECT_EQ(rt.name, "RT And");
  EXPECT_TRUE(rt.eclipsing);
  const demo::FieldStar& rtStar = field.stars[rt.star];
  EXPECT_LT(demo::SeparationArcsec(rtStar.ra, rtStar.dec, demo::kRtAndRa, demo::kRtAndDec), 1.0);
  EXPECT_EQ(rtStar.gcvsNumber, 114484);
  for (int k = 1; k < 3; ++k) {
    const demo::VariableStar& v = field.variables[k];
    const demo::FieldStar& s = field.stars[v.star];
    EXPECT_FALSE(v.eclipsing);
    EXPECT_EQ(s.gcvsNumber, 0);
    EXPECT_GE(s.catalogueIndex, 0);
    // The star's variable field points back to its slot in field.variables.
    EXPECT_EQ(s.variable, k);
    EXPECT_LT(demo::SeparationArcsec(s.ra, s.dec, field.centreRa, field.centreDec), 1.2 * 3600);
    for (const demo::FieldStar& o : field.stars)
      if (&o != &s) {
        EXPECT_GT(demo::SeparationArcsec(s.ra, s.dec, o.ra, o.dec), 120.0);
      }
  }
  // Every other star is constant.
  int variables = 0, synthetic = 0;
  for (const demo::FieldStar& s : field.stars) {
    // The bool adds 0 or 1; a negative variable index means the star is constant.
    variables += s.variable >= 0;
    // A negative catalogueIndex marks a synthetic background star, and those are drawn only
    // between V 10.8 and 12.8.
    if (s.catalogueIndex < 0) {
      ++synthetic;
      EXPECT_GE(s.vmag, 10.8);
      EXPECT_LE(s.vmag, 12.8);
    }
  }
  EXPECT_EQ(variables, 3);
  // The request from Field() leaves backgroundStars at its default, the same 700 that
  // FieldRequestFor gives for a 1024 px image.
  EXPECT_EQ(synthetic, 700);
}

TEST(FrameStars, PositionsFluxesAndVariability) {
  const demo::DemoField field = Field();
  demo::ObservingPlanRequest planRequest;
  planRequest.frames = 40;
  planRequest.nights = 20;
  const auto plan = demo::PlanObservations(planRequest);
  double rtMin = 99, rtMax = -99;
  for (const demo::PlannedFrame& frame : plan) {
    const demo::FrameConditions c = demo::ConditionsForFrame(1, frame.index);
    EXPECT_GE(c.fwhm, 2.15);
    EXPECT_LE(c.fwhm, 2.5);
    EXPECT_LE(std::abs(c.shiftX), 5.0);
    EXPECT_LE(std::abs(c.shiftY), 5.0);
    const auto scene = demo::FrameStars(field, frame, c);
    bool sawRt = false;
    for (const demo::SceneStar& s : scene) {
      // Flux follows 10^(-0.4 (vmag + extinction - kZeroPoint)), checked to a relative 1e-9. For
      // example, a star 2.5 mag fainter than the zero point after extinction gets a flux of 0.1.
      EXPECT_NEAR(s.flux, std::pow(10.0, -0.4 * (s.vmag + c.extinction - demo::kZeroPoint)),
                  1e-9 * s.flux);
      const demo::FieldStar& star = field.stars[s.fieldStar];
      if (star.variable < 0) {
        // Constant stars keep their catalogue magnitude exactly; only the variables change from
        // frame to frame.
        EXPECT_EQ(s.vmag, star.vmag);
      }
      if (star.variable == 0) {
        sawRt = true;
        rtMin = std::min(rtMin, s.vmag);
        rtMax = std::max(rtMax, s.vmag);
        // RT And sits near the centre: about 6 px from it, rotated and
        // shifted by the frame's offset.
        EXPECT_NEAR(s.x, 512 + c.shiftX, 12.0);
        EXPECT_NEAR(s.y, 512 + c.shiftY, 12.0);
      }
    }
    EXPECT_TRUE(sawRt);
    EXPECT_GT(scene.size(), 800u);
  }
  // RT And's maximum is V 8.97. Over 40 frames, at least one lands close enough to a quadrature to
  // reach it within 0.01 mag, and at least one finds the star more than 0.13 mag fainter.
  EXPECT_NEAR(rtMin, 8.97, 0.01);  // some frame falls near a quadrature
  EXPECT_GT(rtMax, 9.1);
}

// FieldRequestFor takes the catalogue folder, image size, rotation and seed. The background count
// scales with image area: 700 * (512/1024)^2 = 175.
TEST(FieldRequestFor, SameArgumentsSameFieldAndBackgroundDensityKept) {
  const demo::DemoFieldRequest a = demo::FieldRequestFor(DEMO_CATALOGS_DIR, 1024, 1.5, 1);
  const demo::DemoFieldRequest b = demo::FieldRequestFor(DEMO_CATALOGS_DIR, 512, 1.5, 1);
  EXPECT_EQ(a.backgroundStars, 700);
  EXPECT_EQ(b.backgroundStars, 175);
  EXPECT_EQ(a.camera.width, 1024);
  EXPECT_EQ(b.camera.height, 512);
  EXPECT_EQ(a.camera.rotation, 1.5);
  demo::DemoField f1, f2, f3;
  std::string error;
  ASSERT_TRUE(demo::BuildDemoField(a, f1, error)) << error;
  ASSERT_TRUE(demo::BuildDemoField(a, f2, error)) << error;
  ASSERT_TRUE(demo::BuildDemoField(demo::FieldRequestFor(DEMO_CATALOGS_DIR, 1024, 1.5, 2), f3, error));
  ASSERT_EQ(f1.stars.size(), f2.stars.size());
  for (size_t i = 0; i < f1.stars.size(); ++i) {
    EXPECT_EQ(f1.stars[i].ra, f2.stars[i].ra);
    EXPECT_EQ(f1.stars[i].vmag, f2.stars[i].vmag);
  }
  // Another seed moves the background stars, not the catalogue.
  EXPECT_EQ(f1.stars[0].ra, f3.stars[0].ra);
  EXPECT_NE(f1.stars.back().ra, f3.stars.back().ra);
  demo::DemoFieldRequest missing = a;
  missing.tychoPath += ".missing";
  // A missing Tycho-2 file makes BuildDemoField return false.
  EXPECT_FALSE(demo::BuildDemoField(missing, f3, error));
}

TEST(StarAtEpoch, AppliesProperMotionInBothAxes) {
  demo::FieldStar s;
  s.ra = 23.0;
  s.dec = 53.0;
  s.pmRa = 150.0;    // mas/yr of RA angle
  s.pmDec = -300.0;
  double ra, dec;
  demo::StarAtEpoch(s, 2024.0, ra, dec);
  // The RA offset in hours times 15 * 3600 gives arcsec of RA angle, with no cos(Dec) factor. Over
  // the 24 years to 2024 that is 150 * 24 / 1000 = 3.6 arcsec in RA, and -7.2 arcsec in Dec.
  EXPECT_NEAR((ra - 23.0) * 15 * 3600, 150.0 * 24 / 1000, 1e-9);
  EXPECT_NEAR((dec - 53.0) * 3600, -300.0 * 24 / 1000, 1e-9);
}

}  // namespace
