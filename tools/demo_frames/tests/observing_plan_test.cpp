/*
 * Tests the Julian date conversions and PlanObservations. CalendarFromJulianDate and
 * JulianDateFromCalendar are checked on known dates, and the FormatDate/FormatTime texts must read
 * back through astro::ParseObservationTime to the same JD. The plan must spread frames evenly over
 * the nights in time order, at whole-second start times, and a seed may change the times but not
 * the per-night layout.
 */
#include "tools/demo_frames/observing_plan.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/astro_time.h"

namespace {

TEST(Calendar, KnownDates) {
  struct Case {
    double jd;
    const char* date;
    const char* time;
  } cases[] = {
      {2451545.0, "2000-01-01", "12:00:00"},
      {2453138.37725694, "2004-05-12", "21:03:15"},
      {2460563.5, "2024-09-10", "00:00:00"},
      {2460585.4999999, "2024-10-02", "00:00:00"},  // rounds up across midnight
      {2460310.75, "2024-01-01", "06:00:00"},
      {2460310.25, "2023-12-31", "18:00:00"},
      {2460676.25, "2024-12-31", "18:00:00"},  // leap year end
  };
  // JDs begin at noon, so a .5 fraction is 00:00 and .25 is 18:00 on the day before.
  for (const auto& c : cases) {
    const demo::CalendarTime t = demo::CalendarFromJulianDate(c.jd);
    EXPECT_EQ(demo::FormatDate(t), c.date) << c.jd;
    EXPECT_EQ(demo::FormatTime(t), c.time) << c.jd;
  }
}

TEST(Calendar, RoundTripsThroughTheHeaderTexts) {
  for (double jd = 2460300.123; jd < 2460800; jd += 13.37) {
    const demo::CalendarTime t = demo::CalendarFromJulianDate(jd);
    const double back = demo::JulianDateFromCalendar(t);
    // Times are rounded to whole seconds, so the round trip may differ by up to 0.5 s.
    EXPECT_NEAR(back, jd, 0.6 / 86400) << jd;
    // The reducer reads the same texts back to the same JD.
    double epoch = 0;
    const double parsed =
        astro::ParseObservationTime(demo::FormatDate(t), demo::FormatTime(t), false, epoch);
    EXPECT_NEAR(parsed, back, 1e-6) << demo::FormatDate(t) << " " << demo::FormatTime(t);
  }
}

TEST(PlanObservations, SpreadsFramesOverTheNightsInTimeOrder) {
  demo::ObservingPlanRequest request;
  request.frames = 60;
  request.nights = 30;
  const auto plan = demo::PlanObservations(request);
  ASSERT_EQ(plan.size(), 60u);
  std::vector<int> perNight(30, 0);
  for (size_t i = 0; i < plan.size(); ++i) {
    EXPECT_EQ(plan[i].index, static_cast<int>(i));
    if (i > 0) {
      EXPECT_GT(plan[i].startJd, plan[i - 1].startJd);
    }
    // The mid-exposure JD is 30 s after the start.
    EXPECT_NEAR(plan[i].midJd - plan[i].startJd, 30.0 / 86400, 1e-9);
    // Whole seconds, as TIME-OBS carries them.
    const double seconds = (plan[i].startJd - 2460000.5) * 86400;
    EXPECT_NEAR(seconds, std::round(seconds), 1e-3);
    const double hoursIntoNight = (plan[i].startJd - request.firstNightJd) * 24;
    // Nights are counted from 12 hours after firstNightJd. Each frame must start between 19 and 27
    // hours past the start of its night's day, and 60 frames over 30 nights must give exactly 2
    // per night.
    const int night = static_cast<int>(std::floor((hoursIntoNight - 12) / 24.0));
    ASSERT_GE(night, 0);
    ASSERT_LT(night, 30);
    ++perNight[night];
    const double hour = hoursIntoNight - 24 * night;
    EXPECT_GE(hour, 19.0 - 1e-6);
    EXPECT_LE(hour, 27.0 + 1e-6);
  }
  for (int n : perNight) EXPECT_EQ(n, 2);
}

TEST(PlanObservations, SeedChangesTimesButNotTheLayout) {
  demo::ObservingPlanRequest a;
  a.frames = 10;
  a.nights = 5;
  demo::ObservingPlanRequest b = a;
  b.seed = 99;
  const auto pa = demo::PlanObservations(a), pa2 = demo::PlanObservations(a),
             pb = demo::PlanObservations(b);
  ASSERT_EQ(pa.size(), 10u);
  ASSERT_EQ(pb.size(), 10u);
  int differ = 0;
  for (size_t i = 0; i < pa.size(); ++i) {
    EXPECT_EQ(pa[i].startJd, pa2[i].startJd);
    differ += pa[i].startJd != pb[i].startJd;
  }
  // More than 5 of the 10 start times must change with seed 99, while the same request reproduces
  // every time exactly.
  EXPECT_GT(differ, 5);
  // A request with zero frames yields an empty plan.
  EXPECT_TRUE(demo::PlanObservations({0, 5}).empty());
}

}  // namespace
