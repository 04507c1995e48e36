// A star's observations as an AAVSO Extended Format submission file,
// "<star file name>-<filter>-aavso.txt" in the VARIABLES folder:
//
//   #TYPE=EXTENDED / #OBSCODE= / #SOFTWARE= / #DELIM=, / #DATE=JD|HJD /
//   #OBSTYPE=CCD, then per cell in time order
//   STARID,DATE,MAG,MAGERR,FILTER,NO,MTYPE,ENSEMBLE,na,na,na,na,na,CHART,na
//
// MAG is the cell magnitude + the database's magnitude offset, as the AoV
// search uses it; MTYPE is STD when an offset is set (the ensemble's
// catalogue zero point) and DIF otherwise; the filter comes from the field
// label ("V_RTAND" gives V). The comparison is the reducer's ensemble of
// comparison stars, so CNAME is ENSEMBLE and CMAG na.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "database/core/database_model.h"
#include "database/core/database_sink.h"

namespace morvane {

struct AavsoOptions {
  std::string obscode;  // the observer's AAVSO code: 1 to 10 letters and digits
  std::string starId;   // STARID; the star's file name when empty
  std::string chart;    // CHART; "na" when empty
  bool hjd = false;     // DATE as heliocentric JD instead of JD
};

enum class AavsoStatus {
  kOk,
  kBadObscode,  // empty, too long, or not letters and digits
  kBadStarId,   // a comma, a control character or more than 30 characters
  kBadChart,    // a comma or a control character
  kBadFilter,   // the field label gives no filter code the AAVSO accepts
  kNoStar,      // the star index is outside the database or the star has no cell
  kWriteFailed,
};

std::string AavsoMessage(AavsoStatus status, const std::string& detail);

// The filter code of a field label: the text before its first "_" (the
// reducer's filter_field labels), when it is one of the AAVSO's filter
// codes; empty otherwise.
std::string AavsoFilterOfField(const std::string& fieldName);

// The submission text for star `star`. `starFileName` is the STARID when
// options.starId is empty. kOk and the text, or the first problem found.
AavsoStatus FormatAavsoReport(const PhotometryDatabase& db, int32_t star, const DatabaseSettings& settings,
                              const std::string& starFileName, const AavsoOptions& options, std::string& text,
                              std::string& detail);

std::filesystem::path AavsoReportPath(const std::filesystem::path& variablesFolder, const std::string& starFileName,
                                      const std::string& fieldName);

// Checks, formats and writes the file; a problem refuses with its message
// under "I/O Error!" and writes nothing. Confirms with "AAVSO report written
// to file:\n'<path>'." under "Message".
AavsoStatus ExportAavsoReport(const PhotometryDatabase& db, int32_t star, const DatabaseSettings& settings,
                              const std::string& starFileName, const AavsoOptions& options,
                              const std::filesystem::path& variablesFolder, DatabaseSink& sink);

}  // namespace morvane
