// Reader of the reducer's PHT photometry files: nine "LABEL = value" header
// lines and NSTARS rows of seven numbers. Blanks between the words of a
// label, around "=" and between numbers may be any run of white space
// (including none), so right-aligned values and CR LF or LF line ends are
// all accepted.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// The four row columns the database uses (the FWHM and x, y are read and
// dropped).
struct PhtRow {
  double ra = 0.0;   // hours, 2000.0
  double dec = 0.0;  // degrees
  double mag = 0.0;
  double err = 0.0;
};

struct PhtObservation {
  std::string field;      // FIELD, e.g. "V_SA98"
  int nStars = 0;         // NSTARS
  double jd = 0.0;        // JD (or HJD) as written
  double equinox = 0.0;
  double ra = 0.0;        // solution centre, hours
  double dec = 0.0;       // solution centre, degrees (0 when the line is missing)
  double rotation = 0.0;
  double pixScale = 0.0;  // arcsec per pixel (0 when the line is missing)
  double astError = 0.0;
  std::vector<PhtRow> rows;  // exactly nStars rows
};

enum class PhtStatus {
  Ok,
  OpenFailed,   // the file cannot be opened
  BadHeader,    // FIELD, NSTARS or JD missing, a label broken, or a value not a number
  BadRow,       // a row item is not a number
  MissingRows,  // the file ends before NSTARS rows
  ImplausibleJd,  // the JD is not finite or not between kMinPlausibleJd and kMaxPlausibleJd
};

// Observation times a PHT file may carry: JD 2200000 (the year 1311) to
// 2600000 (the year 2406), far wider than any CCD observation. A JD outside
// them (0, NaN, a number cut short) is a damaged file; one such time would
// also stretch the database's time span and so the period search without
// end.
inline constexpr double kMinPlausibleJd = 2200000.0;
inline constexpr double kMaxPlausibleJd = 2600000.0;

// Parses the text of a PHT file. The FIELD, NSTARS and JD lines are
// required, and the JD must be plausible (ImplausibleJd otherwise); a
// missing EQUINOX, RA, DEC, FIELD ROTATION, PIXSCALE or
// AST_ERROR line leaves its value 0 (a label that starts but does not match
// is an error). Anything after the NSTARS rows is ignored. On failure
// `detail` receives a readable reason and `out` may be partly filled.
PhtStatus ParsePhtText(std::string_view text, PhtObservation& out, std::string* detail = nullptr);

// Reads and parses a PHT file.
PhtStatus ReadPhtFile(const std::filesystem::path& path, PhtObservation& out, std::string* detail = nullptr);

}  // namespace morvane
