// The header checks of a frame: the keywords the reduction needs (date,
// time, filter, exposure, object), the object's APC registry entry, and the
// mid-exposure Julian Date.
#pragma once

#include <string>
#include <vector>

#include "common/fits_reader.h"
#include "reducer/reduction/reducer_settings.h"

namespace kestrune {

struct FrameHeaderInfo {
  std::string date;          // DATE-OBS, else OBS-DATE (then dayFirst)
  std::string time;          // TIME-OBS, else UT (prefix: also UT-START), else the time part of DATE-OBS
  std::string filter = "none";
  std::string object = "UNKNOWN";
  double exposure = 0.0;     // EXPTIME, else EXPOSURE, seconds; 0 if absent or not a number
  bool dayFirst = false;     // the date came from OBS-DATE ("DD/MM/YY")
  int objectIndex = -1;      // first registry entry named like the object, -1 if none
  int headerErrors = 0;      // errors that reject the frame
};

// Looks the keywords up in `header`, in this order, logging each problem:
//  "HEADER ERROR: Cannot find -date- keyword!"            (error)
//  "HEADER ERROR: Cannot find -TIME-OBS- or -UT- keyword!" (error)
//  "HEADER ERROR: Cannot read date value '<date>'!" or
//  "HEADER ERROR: Cannot read time value '<time>'!"        (error; when both exist but do not parse)
//  "HEADER ERROR: Exposure time '<value>' is not a finite, non-negative number!" (error)
//  "HEADER ERROR: Cannot find -OBJECT- keyword!"           (not an error; object "UNKNOWN")
//  "OBJECT ERROR: Cannot find object in database!"         (error)
// and finally the "Object:..., Filter: ..., Exp. Time [s]: ..." line.
// When no time keyword exists but the DATE-OBS value carries a time after a
// "T" ('2018-04-17T03:35:22'), the time is taken from there.
// A quoted OBJECT value is read in full, also beyond the 19 characters of
// the lookup's window.
// Returns the number of errors (also stored in info.headerErrors).
// After the OBJECT ERROR line comes the line of ObjectNotFoundLine for
// `apcFolder`.
int CheckFrameHeader(const fits::FitsHeader& header, const std::vector<ApcRegistryEntry>& registry,
                     FrameHeaderInfo& info, const LogSink& log,
                     const std::string& apcFolder = std::string());

// The line that follows "OBJECT ERROR: Cannot find object in database!":
// "Looked up 'OBJ' in <apcFolder>; registered fields (closest first): A, B, C"
// with at most 10 names, those spelled most like the object first (edit
// distance ignoring case, then registry order), and ", ... (N in all)" when
// there are more; "Looked up 'OBJ' in <apcFolder>; no fields are registered
// there" for an empty registry.
std::string ObjectNotFoundLine(const std::string& object, const std::string& apcFolder,
                               const std::vector<ApcRegistryEntry>& registry);

// Mid-exposure JD and epoch of a checked header: the JD of date and time
// plus half the exposure (5.787037037e-6 days per second).
double MidExposureJulianDate(const FrameHeaderInfo& info, double& epoch);

// The "UT: <time> <date>  JD: <jd %.12g>  (<epoch %.9g>)" line.
std::string FormatTimeLine(const FrameHeaderInfo& info, double midJd, double epoch);

}  // namespace kestrune
