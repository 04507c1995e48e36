/*
 * Converts between Julian dates and calendar times, and plans pseudo-random exposure starts.
 * PlanObservations draws one start per frame within that frame's night, rounds it to a whole
 * second and sorts the starts. It then converts each start to a CalendarTime and back to a JD, so
 * startJd agrees with the texts from FormatDate and FormatTime.
 */
#include "tools/demo_frames/observing_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "common/text_format.h"

namespace demo {

CalendarTime CalendarFromJulianDate(double jd) {
  // Work in whole seconds from the JD so that the texts round consistently.
  const double shifted = jd + 0.5;
  long long z = static_cast<long long>(std::floor(shifted));
  // Rounding can reach 86400 s, for example with a day fraction of 0.9999999; that rolls over to
  // 00:00:00 of the next day.
  long long secondsOfDay = std::llround((shifted - std::floor(shifted)) * 86400.0);
  if (secondsOfDay >= 86400) {
    secondsOfDay -= 86400;
    ++z;
  }
  long long a = z;
  // From this day number on, the century correction alpha - alpha / 4 is applied. Traced for JD
  // 2460563.5: z 2460564, alpha 16, b 2462101, c 6740, e 10, which gives day 10, month 9, year
  // 2024.
  if (z >= 2299161) {
    const long long alpha = static_cast<long long>(std::floor((z - 1867216.25) / 36524.25));
    a = z + 1 + alpha - alpha / 4;
  }
  const long long b = a + 1524;
  const long long c = static_cast<long long>(std::floor((b - 122.1) / 365.25));
  const long long d = static_cast<long long>(std::floor(365.25 * c));
  const long long e = static_cast<long long>(std::floor((b - d) / 30.6001));
  CalendarTime t;
  t.day = static_cast<int>(b - d - static_cast<long long>(std::floor(30.6001 * e)));
  t.month = static_cast<int>(e < 14 ? e - 1 : e - 13);
  t.year = static_cast<int>(t.month > 2 ? c - 4716 : c - 4715);
  t.hour = static_cast<int>(secondsOfDay / 3600);
  t.minute = static_cast<int>(secondsOfDay / 60 % 60);
  t.second = static_cast<int>(secondsOfDay % 60);
  return t;
}

double JulianDateFromCalendar(const CalendarTime& t) {
  int y = t.year, m = t.month;
  // January and February count as months 13 and 14 of the year before, so the leap day falls at
  // the end of the counted year.
  if (m <= 2) {
    y -= 1;
    m += 12;
  }
  const int a = y / 100;
  const int b = 2 - a + a / 4;
  const double dayFraction = (t.hour + (t.minute + t.second / 60.0) / 60.0) / 24.0;
  return std::floor(365.25 * (y + 4716)) + std::floor(30.6001 * (m + 1)) + t.day + b - 1524.5 +
         dayFraction;
}

std::string FormatDate(const CalendarTime& t) {
  return tellwyn::FormatC("%04d-%02d-%02d", t.year, t.month, t.day);
}

std::string FormatTime(const CalendarTime& t) {
  return tellwyn::FormatC("%02d:%02d:%02d", t.hour, t.minute, t.second);
}

std::vector<PlannedFrame> PlanObservations(const ObservingPlanRequest& request) {
  std::vector<PlannedFrame> frames;
  // A non-positive count gives an empty plan; frames > 0 also keeps the division below defined.
  if (request.frames <= 0 || request.nights <= 0) return frames;
  std::mt19937_64 random(request.seed);
  std::uniform_real_distribution<double> hours(0.0, request.nightLengthHours);
  std::vector<double> starts;
  for (int i = 0; i < request.frames; ++i) {
    // With 60 frames over 30 nights, frames 0 and 1 fall on night 0 and frames 2 and 3 on night 1.
    // The product is taken in long long so it cannot overflow int.
    const int night = static_cast<int>(static_cast<long long>(i) * request.nights / request.frames);
    const double jd = request.firstNightJd + night + (request.nightStartHours + hours(random)) / 24.0;
    // Start times in whole seconds, as the FITS time text carries them.
    starts.push_back(std::round(jd * 86400.0) / 86400.0);
  }
  std::sort(starts.begin(), starts.end());
  for (int i = 0; i < request.frames; ++i) {
    PlannedFrame f;
    f.index = i;
    f.start = CalendarFromJulianDate(starts[i]);
    f.startJd = JulianDateFromCalendar(f.start);
    f.midJd = f.startJd + request.exposure / 86400.0 / 2.0;
    frames.push_back(f);
  }
  return frames;
}

}  // namespace demo
