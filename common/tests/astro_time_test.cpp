/*
 * Tests for the observation-time and position routines: ParseObservationTime turns a date text and
 * a time text into a Julian date, writes an epoch through its out-parameter and can report a
 * TimeParseStatus; JulianDateToEpoch, PrecessCoordinates, AntiSolarDirection and
 * HeliocentricCorrection are checked with worked numbers. The tests keep no shared state and need
 * no call order; the heliocentric test feeds AntiSolarDirection's result into
 * HeliocentricCorrection. Each parse that fails must return 0 and set the epoch to 0.
 */
#include "common/astro_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using astro::TimeParseStatus;

// 499.01265 seconds divided by 86400 seconds per day; the heliocentric test expects exactly this
// shift, added or subtracted, when the target lies on the Sun line.
constexpr double kDayOfLight = 499.01265 / 86400.0;

// The epochs follow year + (day of year + fraction of day + 0.5) / 365, with February counted as
// 28 days. For example, 2004-05-12 21:03:15 gives 31+28+31+30+12 = 132, plus 0.87725694, plus 0.5,
// which is 133.37725694 / 365 = 0.36541714.
TEST(ObservationTime, WorkedExamples) {
  struct Case {
    const char* date;
    const char* time;
    double jd;
    double epoch;
  };
  const Case cases[] = {
      {"2004-05-12", "21:03:15", 2453138.37725694, 2004.36541714},
      {"2000-01-01", "12:00:00", 2451545.0, 2000.0 + (1 + 0.5 + 0.5) / 365},
      // January and February count in the previous year for the JD.
      {"2000-02-29", "00:00:00", 2451603.5, 2000.0 + (31 + 29 + 0.5) / 365},
      {"1999-12-31", "18:00:00", 2451544.25, 1999.0 + (334 + 31 + 0.75 + 0.5) / 365},
      // Extra text after the day and fractions of a second are ignored.
      {"2004-05-12T21:03:15", "21:03:15.75", 2453138.37725694, 2004.36541714},
  };
  for (const Case& c : cases) {
    // These are preset to values the call must overwrite, so a call that left them untouched would
    // fail the checks.
    double epoch = -1;
    TimeParseStatus status = TimeParseStatus::BadDate;
    const double jd = astro::ParseObservationTime(c.date, c.time, false, epoch, &status);
    EXPECT_EQ(status, TimeParseStatus::Ok) << c.date;
    EXPECT_NEAR(jd, c.jd, 5e-9) << c.date;
    EXPECT_NEAR(epoch, c.epoch, 5e-9) << c.date;
  }
}

// Each dd/mm/yy text read with dayFirst must give the same JD and epoch as its ISO form. Two-digit
// years below 50 become 20yy and 50 to 99 become 19yy. Longer years get 1900 added: 104 gives 2004
// and 2004 gives 3904.
TEST(ObservationTime, DayFirstYearRules) {
  const std::pair<const char*, const char*> cases[] = {
      {"12/05/04", "2004-05-12"}, {"12/05/98", "1998-05-12"}, {"12/05/104", "2004-05-12"},
      {"12/05/50", "1950-05-12"}, {"12/05/49", "2049-05-12"}, {"12/05/2004", "3904-05-12"},
      {"01/02/03", "2003-02-01"},
  };
  for (const auto& [dayFirst, iso] : cases) {
    double e1 = 0, e2 = 0;
    TimeParseStatus status = TimeParseStatus::BadDate;
    const double jd1 = astro::ParseObservationTime(dayFirst, "21:03:15", true, e1, &status);
    const double jd2 = astro::ParseObservationTime(iso, "21:03:15", false, e2);
    EXPECT_EQ(status, TimeParseStatus::Ok) << dayFirst;
    // Exact equality, so both date forms must reach the same arithmetic.
    EXPECT_EQ(jd1, jd2) << dayFirst;
    EXPECT_EQ(e1, e2) << dayFirst;
  }
}

// DATE-OBS as written before 2000, "dd/mm/yy", is the year 19yy whatever
// the two digits (unlike OBS-DATE, where years below 50 are 20yy).
TEST(ObservationTime, OldFitsDateObsIsTwentiethCentury) {
  // Here dayFirst is false, so the parser takes the old form and even 03 and 49 become 1903 and
  // 1949. The last case shows that blanks around the text are accepted.
  const std::pair<const char*, const char*> cases[] = {
      {"12/05/98", "1998-05-12"}, {"01/02/03", "1903-02-01"}, {"31/12/49", "1949-12-31"},
      {" 12/05/98 ", "1998-05-12"},
  };
  for (const auto& [old, iso] : cases) {
    double e1 = 0, e2 = 0;
    TimeParseStatus status = TimeParseStatus::BadDate;
    const double jd1 = astro::ParseObservationTime(old, "21:03:15", false, e1, &status);
    const double jd2 = astro::ParseObservationTime(iso, "21:03:15", false, e2);
    EXPECT_EQ(status, TimeParseStatus::Ok) << old;
    EXPECT_EQ(jd1, jd2) << old;
    EXPECT_EQ(e1, e2) << old;
  }
}

// 2003 is not a leap year and 2004 is, yet both give 59 + 1 + 0.5 = 60.5 days into the year.
TEST(ObservationTime, NoLeapYearTableInTheEpoch) {
  // 1 March is day 60 of the year whether or not the year is a leap year.
  double leap = 0, common = 0;
  astro::ParseObservationTime("2004-03-01", "00:00:00", false, leap);
  astro::ParseObservationTime("2003-03-01", "00:00:00", false, common);
  EXPECT_NEAR(leap - 2004, common - 2003, 1e-12);
  EXPECT_NEAR(leap, 2004 + 60.5 / 365, 1e-12);
}

// The epoch is preset to 123 and the status to Ok, so every case proves the call wrote both. A
// ten-digit day or year gives BadDate, while a nine-digit one that is out of range gives BadDay or
// BadYear.
TEST(ObservationTime, TextsThatDoNotMatchAreReported) {
  struct Case {
    const char* date;
    const char* time;
    bool dayFirst;
    TimeParseStatus expected;
  };
  const Case cases[] = {
      {"2004-05-12", "21-03-15", false, TimeParseStatus::BadTime},
      {"2004-05-12", "", false, TimeParseStatus::BadTime},
      {"12/05/2004", "21:03:15", false, TimeParseStatus::BadDate},
      {"2004-05-12", "21:03:15", true, TimeParseStatus::BadDate},
      {"May 12 2004", "21:03:15", false, TimeParseStatus::BadDate},
      {"", "21:03:15", false, TimeParseStatus::BadDate},
      {"2004-13-12", "21:03:15", false, TimeParseStatus::BadMonth},
      {"2004-00-12", "21:03:15", false, TimeParseStatus::BadMonth},
      {"12/13/04", "21:03:15", true, TimeParseStatus::BadMonth},
      // Numbers no date holds, some beyond an int: refused, never overflowed.
      {"2020-12-2147483647", "21:03:15", false, TimeParseStatus::BadDate},
      {"2020-12-999999999", "21:03:15", false, TimeParseStatus::BadDay},
      {"2020-12-32", "21:03:15", false, TimeParseStatus::BadDay},
      {"2020-12-00", "21:03:15", false, TimeParseStatus::BadDay},
      {"2020-12--5", "21:03:15", false, TimeParseStatus::BadDay},
      {"01/01/2147483647", "21:03:15", true, TimeParseStatus::BadDate},
      {"01/01/999999999", "21:03:15", true, TimeParseStatus::BadYear},
      {"01/01/9999", "21:03:15", true, TimeParseStatus::BadYear},
      {"-999-01-01", "21:03:15", false, TimeParseStatus::BadYear},
      {"32/01/04", "21:03:15", true, TimeParseStatus::BadDay},
      // The old DATE-OBS form is exactly dd/mm/yy.
      {"12/05/1998", "21:03:15", false, TimeParseStatus::BadDate},
      {"12/05/98x", "21:03:15", false, TimeParseStatus::BadDate},
      {"1/05/98", "21:03:15", false, TimeParseStatus::BadDate},
      {"12/13/98", "21:03:15", false, TimeParseStatus::BadMonth},
  };
  for (const Case& c : cases) {
    double epoch = 123;
    TimeParseStatus status = TimeParseStatus::Ok;
    const double jd = astro::ParseObservationTime(c.date, c.time, c.dayFirst, epoch, &status);
    EXPECT_EQ(status, c.expected) << c.date << " " << c.time;
    EXPECT_EQ(jd, 0.0);
    EXPECT_EQ(epoch, 0.0);
    // Each failure status must have a message that differs from Ok's.
    EXPECT_STRNE(astro::TimeParseMessage(status), astro::TimeParseMessage(TimeParseStatus::Ok));
  }
  // Without a status pointer a bad text still gives 0, never a crash.
  double epoch = 1;
  // The status argument is left out here.
  EXPECT_EQ(astro::ParseObservationTime("x", "y", false, epoch), 0.0);
}

// The view covers "2004-05-1", so day 1. A parser that read past the view would see
// "2004-05-1299..." and give a different day.
TEST(ObservationTime, StringViewsNeedNotBeTerminated) {
  const std::string text = "2004-05-1299:99:99";
  double epoch = 0;
  const double jd = astro::ParseObservationTime(std::string_view(text).substr(0, 9), "00:00:00", false, epoch);
  double expectedEpoch = 0;
  EXPECT_EQ(jd, astro::ParseObservationTime("2004-05-1", "00:00:00", false, expectedEpoch));
}

// JulianDateToEpoch has no extra half day: (120 + 12 + 0.87725694) / 365. At the calendar reform,
// 4 October (Julian calendar) and 16 October (Gregorian) are both counted as 273 days before
// October plus the day number.
TEST(JulianDate, EpochOfJd) {
  EXPECT_NEAR(astro::JulianDateToEpoch(2453138.37725694), 2004 + (120 + 12 + 0.87725694) / 365, 1e-9);
  EXPECT_NEAR(astro::JulianDateToEpoch(2451545.0), 2000 + 1.5 / 365, 1e-12);
  // Around the Gregorian reform: JD 2299161.5 is 16 October 1582 (Gregorian),
  // JD 2299159.5 is 4 October 1582 (Julian calendar).
  EXPECT_NEAR(astro::JulianDateToEpoch(2299161.5), 1582 + (273 + 16) / 365.0, 1e-9);
  EXPECT_NEAR(astro::JulianDateToEpoch(2299159.5), 1582 + (273 + 4) / 365.0, 1e-9);
}

// A JD that is not a number gives no epoch; huge ones give a defined value
// (under the sanitizer build a float-to-int overflow here would abort).
TEST(JulianDate, NonFiniteAndHugeJdsGiveNoEpochInsteadOfOverflowing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double jd : {nan, inf, -inf}) EXPECT_TRUE(std::isnan(astro::JulianDateToEpoch(jd))) << jd;
  // Huge values, including ones beyond a 64-bit integer, must give finite epochs.
  for (double jd : {1e300, -1e300, 4e18, -4e18, 1e10}) {
    const double epoch = astro::JulianDateToEpoch(jd);
    EXPECT_TRUE(std::isfinite(epoch)) << jd;
    // The sign must survive, so a far-past JD can never wrap into a future epoch.
    EXPECT_EQ(std::signbit(epoch), std::signbit(jd)) << jd;  // far future or far past, not wrapped
  }
}

// For every date and time, including 2024-02-29, the parsed epoch exceeds JulianDateToEpoch of the
// same JD by the 0.5/365 seen in the worked examples.
TEST(JulianDate, EpochRoutinesDifferByHalfADay) {
  const char* dates[] = {"2004-05-12", "2000-01-01", "1999-12-31", "2024-02-29", "2024-03-01",
                         "1987-07-04", "2031-11-30", "1901-06-15"};
  const char* times[] = {"00:00:00", "11:59:59", "12:00:00", "23:59:59"};
  for (const char* date : dates) {
    for (const char* time : times) {
      double epoch = 0;
      const double jd = astro::ParseObservationTime(date, time, false, epoch);
      EXPECT_NEAR(epoch - astro::JulianDateToEpoch(jd), 0.5 / 365, 1e-8) << date << " " << time;
    }
  }
}

// When both epochs are equal the elapsed time is zero, so even large proper motions (5000, -7000)
// leave the input unchanged, bit for bit.
TEST(Precession, EqualEpochsCopyInputExactly) {
  double ra = -1, dec = -1;
  astro::PrecessCoordinates(5.123456789, -33.3, 2000.0, 5000, -7000, ra, dec, 2000.0);
  EXPECT_EQ(ra, 5.123456789);
  EXPECT_EQ(dec, -33.3);
}

// Over 25 years, 25 * 3.0742 / 3600 = 0.02135 h. Going back from 0.001 h would give a negative RA,
// so it wraps to 24.001 - 0.02135 = 23.97865. Going forward from 23.999 h passes 24 and wraps just
// above 0.
TEST(Precession, RightAscensionWrapsIntoRange) {
  struct Case {
    double ra;
    double from;
    double to;
    double expected;  // about 3.07 s of RA per year near 0 h on the equator
  };
  const Case cases[] = {
      {0.001, 2025.0, 2000.0, 24.0 + 0.001 - 25 * 3.0742 / 3600},
      {23.999, 2000.0, 2025.0, 23.999 + 25 * 3.0742 / 3600 - 24.0},
  };
  for (const Case& c : cases) {
    double ra = 0, dec = 0;
    astro::PrecessCoordinates(c.ra, 0.0, c.from, 0, 0, ra, dec, c.to);
    EXPECT_GE(ra, 0.0);
    EXPECT_LT(ra, 24.0);
    EXPECT_NEAR(ra, c.expected, 2e-4) << c.ra;
  }
}

// 1950 to 2025 and back must land within 1e-6 of the start. The intermediate position must also
// have moved, so an identity function cannot pass.
TEST(Precession, RoundTripReturnsTheStart) {
  for (double ra : {0.5, 6.0, 11.9, 18.25}) {
    for (double dec : {-70.0, -10.0, 0.0, 45.0, 80.0}) {
      double ra1 = 0, dec1 = 0, ra2 = 0, dec2 = 0;
      astro::PrecessCoordinates(ra, dec, 1950.0, 0, 0, ra1, dec1, 2025.0);
      astro::PrecessCoordinates(ra1, dec1, 2025.0, 0, 0, ra2, dec2, 1950.0);
      EXPECT_NEAR(ra2, ra, 1e-6) << ra << " " << dec;
      EXPECT_NEAR(dec2, dec, 1e-6) << ra << " " << dec;
      EXPECT_GT(std::abs(ra1 - ra) + std::abs(dec1 - dec), 1e-3);  // it did move
    }
  }
}

// Subtracting the zero-motion result cancels the precession, leaving only the proper motion, taken
// at Dec 0. RA is compared in seconds of time: 150 arcseconds / 15 = 10.
TEST(Precession, ProperMotionInHoursAndDegrees) {
  // 15000 mas/yr of RA for 10 years is 150 arcseconds = 10 seconds of time;
  // 10000 mas/yr of Dec for 10 years is 100 arcseconds.
  double ra0 = 0, dec0 = 0, ra1 = 0, dec1 = 0, ra2 = 0, dec2 = 0;
  astro::PrecessCoordinates(0.0, 0.0, 2000.0, 0, 0, ra0, dec0, 2010.0);
  astro::PrecessCoordinates(0.0, 0.0, 2000.0, 15000, 0, ra1, dec1, 2010.0);
  astro::PrecessCoordinates(0.0, 0.0, 2000.0, 0, 10000, ra2, dec2, 2010.0);
  EXPECT_NEAR((ra1 - ra0) * 3600, 10.0, 0.001);
  EXPECT_NEAR((dec1 - dec0) * 3600, 0.0, 0.01);
  EXPECT_NEAR((dec2 - dec0) * 3600, 100.0, 0.01);
}

TEST(AntiSolar, OppositeTheSunAtEquinoxAndSolstice) {
  struct Case {
    double mjd;
    double ra;
    double dec;
  };
  const Case cases[] = {
      {60754.376, 180.0, 0.0},    // 2025 March equinox: Sun at 0 h
      {60847.113, 270.0, -23.44},  // 2025 June solstice: Sun at 6 h, +23.44
      {60940.763, 0.0, 0.0},      // 2025 September equinox
      {61030.627, 90.0, 23.44},   // 2025 December solstice
  };
  for (const Case& c : cases) {
    double ra = 0, dec = 0;
    astro::AntiSolarDirection(c.mjd, ra, dec);
    EXPECT_GE(ra, 0.0);
    EXPECT_LT(ra, 360.0);
    // std::remainder folds the difference into -180 to 180, so 359.9 against 0 counts as 0.1
    // degrees.
    const double dra = std::remainder(ra - c.ra, 360.0);
    EXPECT_NEAR(dra, 0.0, 0.3) << c.mjd;
    EXPECT_NEAR(dec, c.dec, 0.3) << c.mjd;
  }
}

// HeliocentricCorrection takes RA in hours (hence ra / 15) and Dec in degrees, and returns a
// corrected MJD. Toward the anti-solar direction the shift is +kDayOfLight, and toward the
// opposite point (RA + 180, -Dec) it is -kDayOfLight, on all four dates.
TEST(Heliocentric, FullLightTimeTowardsAndAwayFromTheSun) {
  for (double mjd : {44238.0, 53138.0, 60000.5, 60800.25}) {
    double ra = 0, dec = 0;
    astro::AntiSolarDirection(mjd, ra, dec);
    EXPECT_NEAR(astro::HeliocentricCorrection(mjd, ra / 15, dec) - mjd, kDayOfLight, 1e-9);
    EXPECT_NEAR(astro::HeliocentricCorrection(mjd, std::fmod(ra + 180, 360) / 15, -dec) - mjd, -kDayOfLight,
                1e-9);
    // At right angles to the Sun there is nothing to correct.
    const double pole = dec >= 0 ? dec - 90 : dec + 90;
    EXPECT_NEAR(astro::HeliocentricCorrection(mjd, ra / 15, pole) - mjd, 0.0, 1e-9);
  }
}

}  // namespace
