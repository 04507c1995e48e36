// When the demo frames are taken: a number of frames spread over a run of
// nights, at pseudo-random times within each night, and the FITS date and
// time texts of each start time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

struct CalendarTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
};

// Gregorian calendar date and time (UT) of a JD, rounded to the second.
CalendarTime CalendarFromJulianDate(double jd);

// JD of a calendar date and time (UT).
double JulianDateFromCalendar(const CalendarTime& t);

// "YYYY-MM-DD" and "hh:mm:ss".
std::string FormatDate(const CalendarTime& t);
std::string FormatTime(const CalendarTime& t);

struct ObservingPlanRequest {
  int frames = 60;
  int nights = 30;
  double firstNightJd = 2460563.5;  // 0h UT of the first night's date (2024-09-10)
  double nightStartHours = 19.0;    // earliest start time, hours UT after firstNightJd's 0h
  double nightLengthHours = 8.0;    // frames start between nightStart and nightStart + length
  double exposure = 60.0;           // seconds
  uint64_t seed = 1;
};

struct PlannedFrame {
  int index = 0;         // 0-based, in time order
  double startJd = 0.0;  // start of the exposure, whole seconds
  double midJd = 0.0;    // middle of the exposure
  CalendarTime start;
};

// Frames in time order. Frame i goes to night i * nights / frames, so the
// frames share the nights as evenly as possible; within a night the times
// are random (seeded) and sorted.
std::vector<PlannedFrame> PlanObservations(const ObservingPlanRequest& request);

}  // namespace demo
