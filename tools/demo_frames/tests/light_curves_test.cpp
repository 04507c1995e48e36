/*
 * Tests the synthetic light curves. Magnitude handles an EclipsingBinary (RT And's elements and a
 * copy without ellipsoidal distortion) and a PulsatingStar. EclipsedFraction gives the eclipse
 * depth profile, and Phase folds a JD by an epoch and period. The helper At evaluates a star 1000
 * cycles past its epoch, so phase folding far from the epoch is exercised too.
 */
#include "tools/demo_frames/light_curves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tools/demo_frames/demo_field.h"

namespace {

double At(const demo::EclipsingBinary& e, double phase) {
  // Adding 1000 cycles also turns negative test phases into positive times: -0.086 becomes cycle
  // 999.914.
  return demo::Magnitude(e, e.epochMinimum + (1000 + phase) * e.period);
}

double RtAndAt(double phase) { return At(demo::RtAndElements(), phase); }

// RT And's published light curve: V 8.97 at maximum, 9.83 in primary and
// 9.28 in secondary minimum, eclipses lasting 17 % of the period.
TEST(RtAnd, MinimaMaximumAndEclipseLength) {
  const demo::EclipsingBinary e = demo::RtAndElements();
  EXPECT_NEAR(RtAndAt(0.0), 9.83, 1e-9);
  EXPECT_NEAR(RtAndAt(0.5), 9.28, 1e-9);
  EXPECT_NEAR(RtAndAt(0.25), 8.97, 1e-12);
  EXPECT_NEAR(RtAndAt(0.75), 8.97, 1e-12);
  // Just outside the eclipses only the ellipsoidal light remains:
  // maxMag - 2.5 log10(1 - dip (1 + cos 4 pi phase) / 2).
  const double dip = 1 - std::pow(10.0, -0.4 * e.ellipsoidal);
  // The eclipses last 0.17 of the period, so they end at phase 0.085 from each conjunction. Phases
  // 0.086, 0.414 and 0.586 therefore lie just outside them.
  for (double phase : {0.086, -0.086, 0.414, 0.586, 0.2, 0.3}) {
    const double expected =
        8.97 - 2.5 * std::log10(1 - dip * 0.5 * (1 + std::cos(4 * 3.14159265358979 * phase)));
    EXPECT_NEAR(RtAndAt(phase), expected, 1e-8) << phase;
  }
  // Inside the eclipses the star is fainter than that.
  EXPECT_GT(RtAndAt(0.08), RtAndAt(0.086) + 0.005);
  EXPECT_GT(RtAndAt(-0.08), RtAndAt(-0.086) + 0.005);
  EXPECT_GT(RtAndAt(0.42), RtAndAt(0.414) + 0.001);
}

TEST(EclipsingBinary, WithoutDistortionTheMaximumHoldsBetweenEclipses) {
  demo::EclipsingBinary e = demo::RtAndElements();
  e.ellipsoidal = 0.0;
  // With ellipsoidal set to 0, the curve stays flat at 8.97 everywhere outside the eclipses.
  for (double phase : {0.086, 0.2, 0.25, 0.414, 0.586, 0.75, 0.914})
    EXPECT_NEAR(At(e, phase), 8.97, 1e-8) << phase;
  EXPECT_NEAR(At(e, 0.0), 9.83, 1e-9);
  EXPECT_NEAR(At(e, 0.5), 9.28, 1e-9);
}

TEST(RtAnd, EclipsesDeepenTowardsMidEclipseSymmetrically) {
  double previous = RtAndAt(0.085);
  // Steps from contact (0.085) to mid-eclipse. Each step must be no brighter than the one before,
  // and phase p must equal phase -p.
  for (double phase = 0.085; phase >= 0.0; phase -= 0.005) {
    const double m = RtAndAt(phase);
    EXPECT_GE(m, previous - 1e-12) << phase;
    EXPECT_NEAR(m, RtAndAt(-phase), 1e-9) << phase;
    previous = m;
  }
}

TEST(EclipsedFraction, ZeroAtContactOneAtCentre) {
  EXPECT_NEAR(demo::EclipsedFraction(0.0, 0.17), 1.0, 1e-12);
  EXPECT_NEAR(demo::EclipsedFraction(0.085, 0.17), 0.0, 1e-9);
  // Phase 0.5 is far from the conjunction at 0, so the fraction is exactly zero there.
  EXPECT_EQ(demo::EclipsedFraction(0.5, 0.17), 0.0);  // the other conjunction
  const double half = demo::EclipsedFraction(0.04, 0.17);
  EXPECT_GT(half, 0.2);
  EXPECT_LT(half, 0.8);
}

TEST(PulsatingStar, RangeShapeAndPeriod) {
  const demo::PulsatingStar rr{0.4137, 2460561.051, 10.0, 0.45, 0.18};
  // At epochMaximum the star is 0.45 / 2 mag brighter than 10.0.
  EXPECT_NEAR(demo::Magnitude(rr, rr.epochMaximum), 10.0 - 0.225, 1e-12);  // maximum
  EXPECT_NEAR(demo::Magnitude(rr, rr.epochMaximum + 0.82 * rr.period), 10.0 + 0.225 - 0.2 * 0.45 *
                  (0.5 + 0.5 * std::cos(2 * 3.14159265358979 * 0.82)), 1e-9);
  double lo = 1e9, hi = -1e9;
  for (int i = 0; i < 1000; ++i) {
    const double jd = rr.epochMaximum + i * 0.001 * rr.period;
    const double m = demo::Magnitude(rr, jd);
    lo = std::min(lo, m);
    hi = std::max(hi, m);
    // Shifting by 7 whole periods must give the same magnitude.
    EXPECT_NEAR(m, demo::Magnitude(rr, jd + 7 * rr.period), 1e-9);
  }
  EXPECT_NEAR(lo, 9.775, 1e-9);
  EXPECT_GT(hi, 10.15);
  // The sampled extremes are 10.0 -/+ 0.225. The minimum is reached only approximately, since 1000
  // samples may miss it.
  EXPECT_LE(hi, 10.225 + 1e-9);
  // Fast rise: a quarter of a cycle before maximum the star is still faint.
  EXPECT_GT(demo::Magnitude(rr, rr.epochMaximum - 0.2 * rr.period), 10.1);
}

TEST(Phase, WrapsIntoZeroToOne) {
  // Phase is the fractional cycle count in [0, 1). For example, 9.75 is -0.25 cycles from the
  // epoch, which wraps to 0.75, and 13.5 with period 0.5 is exactly 7 cycles, giving 0.
  EXPECT_NEAR(demo::Phase(10.25, 10.0, 1.0), 0.25, 1e-12);
  EXPECT_NEAR(demo::Phase(9.75, 10.0, 1.0), 0.75, 1e-12);
  EXPECT_NEAR(demo::Phase(13.5, 10.0, 0.5), 0.0, 1e-12);
}

}  // namespace
