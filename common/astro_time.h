// Astronomical time and coordinate routines: FITS date/time texts to Julian
// Date and observation epoch, JD back to epoch, precession with proper
// motion, and the heliocentric correction. Pure functions, no state.
//
// Units: JD in days; MJD = JD - 2400000.5; RA in hours, Dec in degrees;
// proper motions in milliarcseconds per year; the observation epoch is the
// calendar year plus (day of year) / 365.
#pragma once

#include <string_view>

namespace astro {

enum class TimeParseStatus {
  Ok,
  BadDate,   // the date text does not match its pattern
  BadTime,   // the time text does not match "hh:mm:ss"
  BadMonth,  // the month is outside 1..12
  BadDay,    // the day is outside 1..31
  BadYear,   // the year is outside 0..9999 (after the day-first century rule)
};

// Readable text for a TimeParseStatus.
const char* TimeParseMessage(TimeParseStatus status);

// Date text "YYYY-MM-DD[...]" (dayFirst false, from DATE-OBS) or "DD/MM/YY"
// (dayFirst true, from OBS-DATE) and time text "hh:mm:ss" to JD. `epoch`
// receives the observation epoch. When `status` is given it tells whether
// both texts matched; on failure the returned JD and epoch are 0.
// DATE-OBS may also hold the form FITS used before 2000, exactly "dd/mm/yy",
// which always means the year 19yy. A day outside 1..31 or a year outside
// 0..9999 is refused (BadDay, BadYear): such texts are no dates, and their
// numbers would overflow the arithmetic.
double ParseObservationTime(std::string_view dateText, std::string_view timeText, bool dayFirst,
                            double& epoch, TimeParseStatus* status = nullptr);

// Observation epoch (year + day of year / 365) of a JD. A JD that is not
// finite gives NaN; a huge one gives a meaningless but defined value.
double JulianDateToEpoch(double jd);

// Precesses (ra h, dec deg) from fromEpoch to toEpoch, adding linear proper
// motion (pmRa in mas of RA per year, pmDec in mas/yr). Equal epochs copy the
// input unchanged.
void PrecessCoordinates(double ra, double dec, double fromEpoch, double pmRa, double pmDec,
                        double& outRa, double& outDec, double toEpoch);

// Direction from the Sun to the Earth at `mjd`, RA and Dec in degrees.
void AntiSolarDirection(double mjd, double& raDeg, double& decDeg);

// Heliocentric MJD of an observation at `mjd` of a star at (ra h, dec deg).
double HeliocentricCorrection(double mjd, double raHours, double decDeg);

}  // namespace astro
