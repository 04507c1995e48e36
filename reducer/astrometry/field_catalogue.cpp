/*
 * Builds the APC field catalogue of one sky field and reads it back for frame reduction. Creation
 * turns the request's centre and box into an RA/Dec window, scans the 16-byte Tycho-2 records and
 * then the GCVS text lines, and keeps in-window stars rounded to the precision of scratch text. It
 * gives a star the number of a nearby variable, carries 'c' marks over from the old APC of that
 * name, and writes the file atomically. Reading parses rows up to the first incomplete one,
 * precesses them from 2000 to the frame's epoch, and keeps those inside a box around the frame
 * centre. FormatCatalogueRow and ParseCatalogueRow use the same field order, so written rows parse
 * back.
 */
#include "reducer/astrometry/field_catalogue.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>

#include "common/angle_units.h"
#include "common/astro_time.h"
#include "common/atomic_file.h"
#include "common/text_format.h"
#include "reducer/astrometry/text_scanner.h"

namespace kestrune {
namespace {

using tellwyn::kRadiansPerDegree;
using tellwyn::kRadiansPerDegreeForFieldCatalogue;

// Sexagesimal parts of one coordinate as the APC rows hold them.
struct Sexagesimal {
  int whole = 0;        // hours or degrees (signed for declinations)
  // Needed because whole alone cannot carry the sign when it is 0: -0.5 degrees gives whole 0,
  // negative true, minutes 30.
  bool negative = false;  // declination below 0, also when whole is 0
  int minutes = 0;
  float seconds = 0.0f;
};

// Splits RA hours by flooring: 23.1866667 h gives h = 23, t = 11.2, so 23 h 11 m and about 12 s.
Sexagesimal SplitHours(double ra) {
  Sexagesimal s;
  const double h = std::floor(ra);
  const double t = (ra - h) * 60.0;
  const double m = std::floor(t);
  s.whole = static_cast<int>(h);
  s.minutes = static_cast<int>(m);
  s.seconds = static_cast<float>((t - m) * 60.0);
  return s;
}

// Works on the absolute value and puts the sign back only on whole, so minutes and seconds stay
// non-negative: -0.5 gives whole 0, minutes 30, seconds 0, negative true.
Sexagesimal SplitDegrees(double dec) {
  Sexagesimal s;
  const double a = std::fabs(dec);
  const double d = std::floor(a);
  const double u = (a - d) * 60.0;
  const double m = std::floor(u);
  s.negative = dec < 0.0;
  s.whole = s.negative ? -static_cast<int>(d) : static_cast<int>(d);
  s.minutes = static_cast<int>(m);
  s.seconds = static_cast<float>((u - m) * 60.0);
  return s;
}

// Degrees field text: "-0" keeps the sign of a declination between -1 and 0.
std::string DegreesText(const Sexagesimal& s) {
  if (s.negative && s.whole == 0) return "-0";
  return std::to_string(s.whole);
}

using tellwyn::FormatC;

// Reads one line, dropping the LF and a CR before it. False at end of file.
bool ReadLine(std::istream& in, std::string& line) {
  // Rows written here end with CR LF, so stripping the CR lets both CRLF and LF files parse the
  // same way.
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// The value is assembled in unsigned arithmetic before the cast, so the result is the same on any
// host byte order: bytes FF FF FF FF give -1.
int32_t LittleInt32(const unsigned char* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}

// The bytes 18 FC give 0xFC18, which as int16 is -1000; scaled by 0.001 as a magnitude that is
// -1.0.
int16_t LittleInt16(const unsigned char* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

// The creator's search window; all comparisons strict.
struct Window {
  double raLow = 0.0, raHigh = 0.0, decLow = 0.0, decHigh = 0.0;
  // True when the window crosses 0 h; RA is then inside when above raLow or below raHigh, for
  // example raLow 23.9 and raHigh 0.1.
  bool wrapped = false;

  // Strict comparisons put a star lying exactly on an edge outside the window.
  bool Contains(double ra, double dec) const {
    const bool raInside = wrapped ? (ra > raLow || ra < raHigh) : (ra > raLow && ra < raHigh);
    return raInside && dec > decLow && dec < decHigh;
  }
};

struct TychoStar {
  double ra, dec, pmRa, pmDec, mag;
  float extra;
  // GCVS number of a variable near this star; 0 when none.
  int variable = 0;
};

struct Variable {
  int number;
  double ra, dec, mag;
  // Set when at least one Tycho-2 star took this variable's number; unmatched variables get rows
  // of their own.
  bool matched = false;
};

// Each value keeps only the precision of the text it was once parked in, as
// the creator's scratch lines hold it.
TychoStar RoundTripTycho(double ra, double dec, double pmRa, double pmDec, double mag,
                         double extra) {
  // Printing and scanning back cuts RA and Dec to 8 decimals, motions and extra to 0.1 and
  // magnitude to 4 decimals, so stored stars hold exactly what the text held.
  const std::string line =
      FormatC("%12.8f %12.8f %7.1f %7.1f %9.4f %4.1f", ra, dec, pmRa, pmDec, mag, extra);
  TychoStar t{};
  detail::TextScanner scan(line);
  scan.ReadDouble(t.ra);
  scan.ReadDouble(t.dec);
  scan.ReadDouble(t.pmRa);
  scan.ReadDouble(t.pmDec);
  scan.ReadDouble(t.mag);
  scan.ReadFloat(t.extra);
  return t;
}

Variable RoundTripVariable(int number, double ra, double dec, double mag) {
  // Same rounding as RoundTripTycho: positions to 8 decimals and magnitude to 4.
  const std::string line = FormatC("%6d %12.8f %12.8f %9.4f", number, ra, dec, mag);
  Variable v{};
  detail::TextScanner scan(line);
  scan.ReadInt(v.number);
  scan.ReadDouble(v.ra);
  scan.ReadDouble(v.dec);
  scan.ReadDouble(v.mag);
  return v;
}

// A position a catalogue can hold: RA in [0, 24) hours, Dec in [-90, 90].
bool PlausiblePosition(double ra, double dec) {
  // RA 24.0 is refused while Dec ±90 is accepted; NaN fails every comparison, so it is refused
  // too.
  return ra >= 0.0 && ra < 24.0 && dec >= -90.0 && dec <= 90.0;
}

// Two catalogue positions within 1 arcsecond of each other.
bool SameStar(double ra1, double dec1, double ra2, double dec2) {
  // RA differences above 12 h are taken the short way round, so 23.9999 h and 0.0001 h are 0.0002
  // h apart; x turns hours into degrees on the sky by 15 × cos(mean Dec).
  double dra = std::fabs(ra1 - ra2);
  if (dra > 12.0) dra = 24.0 - dra;
  const double x = dra * 15.0 * std::cos(0.5 * (dec1 + dec2) * kRadiansPerDegree);
  const double y = dec1 - dec2;
  return std::hypot(x, y) * 3600.0 < 1.0;
}

// An empty folder leaves rest as it is, a relative path; otherwise exactly one '/' separates
// folder and rest.
std::string JoinPath(std::string folder, const std::string& rest) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + rest;
}

}  // namespace

// Lowercases byte by byte, so "RTAND" gives "rtand.apc"; the cast to unsigned char keeps bytes
// above 127 a valid tolower argument.
std::string FieldCatalogueFileName(const std::string& fieldName) {
  std::string lower = fieldName;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower + ".apc";
}

// RA 23.1866667 h prints as "23 11 12.000"; the degrees field goes through %3s so "-0" keeps the
// sign of a Dec between -1 and 0, and the field order is the one ParseCatalogueRow reads.
std::string FormatCatalogueRow(const CatalogueRow& row) {
  const Sexagesimal r = SplitHours(row.ra);
  const Sexagesimal d = SplitDegrees(row.dec);
  return FormatC("%6d   %2d %2d %6.3f  %3s %2d %6.3f %6.1f %6.1f   %6.3f   %4.1f  %c\r\n",
                row.variable, r.whole, r.minutes, static_cast<double>(r.seconds),
                DegreesText(d).c_str(), d.minutes, static_cast<double>(d.seconds), row.pmRa,
                row.pmDec, row.mag, static_cast<double>(row.extra), row.flag);
}

// Values outside the three enumerators fall through to the last line.
const char* FieldCatalogueStatusMessage(FieldCatalogueStatus status) {
  switch (status) {
    case FieldCatalogueStatus::Ok:
      return "The field catalogue was created";
    case FieldCatalogueStatus::CannotOpenCatalogues:
      return "A source catalogue cannot be opened";
    case FieldCatalogueStatus::CannotWriteApc:
      return "The APC file cannot be written";
  }
  return "Unknown field catalogue status";
}

// Paths sit under the base folder: APCs/<lowercase field name>.apc and CATALOGS/tycho2.cat and
// gcvs.cat.
FieldCatalogueStatus CreateFieldCatalogue(const FieldCatalogueRequest& request, const ProgressSink& progress,
                         const MessageSink& message) {
  return CreateFieldCatalogueFromFiles(
      request, JoinPath(request.baseFolder, "APCs/" + FieldCatalogueFileName(request.fieldName)),
      JoinPath(request.baseFolder, "CATALOGS/tycho2.cat"),
      JoinPath(request.baseFolder, "CATALOGS/gcvs.cat"), progress, message);
}

FieldCatalogueStatus CreateFieldCatalogueFromFiles(const FieldCatalogueRequest& request,
                                                   const std::string& apcPath, const std::string& tychoPath,
                                                   const std::string& gcvsPath, const ProgressSink& progress,
                                                   const MessageSink& message) {
  // Both sinks are optional: an empty progress or message sink is skipped.
  const auto report = [&](int percent) {
    if (progress) progress(percent);
  };
  const auto say = [&](const std::string& text) {
    if (message) message(text);
  };

  // raTenths are tenths of a minute: 23 h, 11 m, 2 gives 23 + 11.2 / 60 = 23.18667 h. The Dec sign
  // comes from decDegrees alone, so decDegrees 0 always gives a northern centre.
  const double ra0 = request.raHours + (request.raMinutes + 0.1 * request.raTenths) / 60.0;
  double dec0 = std::abs(request.decDegrees) + request.decMinutes / 60.0;
  if (request.decDegrees < 0) dec0 = -dec0;

  Window window;
  // Half the box width in degrees turned into hours (÷ 2 ÷ 15 = ÷ 30), widened by 1 / cos(Dec): a
  // 2-degree box at Dec 53.03 gives about 0.111 h each side.
  const double halfRa = request.boxWidth / (30.0 * std::cos(dec0 * kRadiansPerDegreeForFieldCatalogue));
  window.raLow = ra0 - halfRa;
  window.raHigh = ra0 + halfRa;
  window.decLow = dec0 - request.boxHeight / 2.0;
  window.decHigh = dec0 + request.boxHeight / 2.0;
  // A window crossing 0 h wraps: ra0 0.05 with halfRa 0.11 gives raLow -0.06, stored as 23.94 with
  // wrapped set.
  if (window.raLow < 0.0) {
    window.raLow += 24.0;
    window.wrapped = true;
  }
  if (window.raHigh > 24.0) {
    window.raHigh -= 24.0;
    window.wrapped = true;
  }

  // The APC file is only written, whole and atomically, once both
  // catalogues have been read: a failure or an interruption never leaves an
  // empty or cut catalogue in place of the old one.
  std::ifstream tycho(tychoPath, std::ios::binary);
  std::ifstream gcvs(gcvsPath);
  if (!tycho || !gcvs) {
    std::string missing;
    // Every path that failed to open is listed on its own line after the message.
    for (const auto& [ok, path] : {std::pair{static_cast<bool>(tycho), &tychoPath},
                                   std::pair{static_cast<bool>(gcvs), &gcvsPath}}) {
      if (!ok) missing += "\n" + *path;
    }
    say("Cannot open files!" + missing);
    return FieldCatalogueStatus::CannotOpenCatalogues;
  }

  // Tycho-2 extract: 16-byte little-endian records.
  std::vector<TychoStar> stars;
  int skipped = 0;  // records and lines with impossible values
  long recordsRead = 0;
  int lastPercent = -1;
  unsigned char record[16];
  // Only whole 16-byte records are read; a trailing partial record ends the loop and is dropped.
  while (tycho.read(reinterpret_cast<char*>(record), sizeof record)) {
    ++recordsRead;
    // RA and Dec are stored in units of 1e-7 (hours and degrees), motions and extra in 0.1,
    // magnitude in 0.001: an RA integer of 231866667 gives 23.1866667 h.
    const double ra = LittleInt32(record) * 1e-7;
    const double dec = LittleInt32(record + 4) * 1e-7;
    const double pmRa = LittleInt16(record + 8) * 0.1;
    const double pmDec = LittleInt16(record + 10) * 0.1;
    const double mag = LittleInt16(record + 12) * 0.001;
    const double extra = LittleInt16(record + 14) * 0.1;
    if (!PlausiblePosition(ra, dec)) {
      ++skipped;
    } else if (window.Contains(ra, dec) && mag < request.magnitudeLimit) {
      // The RA motion is divided by cos(Dec) of the star itself before it is stored.
      const double pmRaScaled = pmRa / std::cos(dec * kRadiansPerDegreeForFieldCatalogue);
      stars.push_back(RoundTripTycho(ra, dec, pmRaScaled, pmDec, mag, extra));
    }
    // The percentage is counted against kTychoRecordCount and reported only when its integer value
    // changes.
    const int percent = static_cast<int>(100.0 * recordsRead / kTychoRecordCount);
    if (percent != lastPercent) {
      report(percent);
      lastPercent = percent;
    }
  }

  // GCVS list: variables brighter than 13.0 inside the window, whatever the
  // user's magnitude limit.
  std::vector<Variable> variables;
  std::string line;
  while (ReadLine(gcvs, line)) {
    // A blank line (an editor's last line, say) is passed over, as a
    // formatted read skips white space; it must not end the list.
    if (line.find_first_not_of(" \t\r\v\f") == std::string::npos) continue;
    detail::TextScanner scan(line);
    int number = 0;
    double ra = 0.0, dec = 0.0, mag = 0.0;
    if (!scan.ReadInt(number) || !scan.ReadDouble(ra) || !scan.ReadDouble(dec) ||
        !scan.ReadDouble(mag)) {
      break;
    }
    // GCVS lines share the record counter, so the progress percentage goes on rising through the
    // list.
    ++recordsRead;
    // Catches coordinates outside PlausiblePosition and a magnitude that is NaN or infinite.
    if (!PlausiblePosition(ra, dec) || !std::isfinite(mag)) {
      // NaN or out-of-range coordinates would become nonsense hour fields.
      ++skipped;
    } else if (window.Contains(ra, dec) && mag < 13.0) {
      variables.push_back(RoundTripVariable(number, ra, dec, mag));
    }
    const int percent = static_cast<int>(100.0 * recordsRead / kTychoRecordCount);
    if (percent != lastPercent) {
      report(percent);
      lastPercent = percent;
    }
  }

  // A Tycho-2 star within 10 arcseconds of a variable takes its number; a
  // later variable overwrites an earlier one.
  const double raTolerance = 10.0 / (54000.0 * std::cos(dec0 * kRadiansPerDegreeForFieldCatalogue));
  const double decTolerance = 10.0 / 3600.0;
  // Every variable is tested against every star: one variable can tag several stars, and a star
  // near two variables keeps the later one's number.
  for (Variable& v : variables) {
    for (TychoStar& t : stars) {
      if (std::fabs(t.ra - v.ra) < raTolerance && std::fabs(t.dec - v.dec) < decTolerance) {
        t.variable = v.number;
        v.matched = true;
      }
    }
  }

  // Comparison marks of an earlier catalogue of this name carry over to the
  // same stars of the new one.
  std::vector<CatalogueRow> marked;
  {
    // The old file is read before the new one replaces it; when it cannot be opened no marks carry
    // over.
    std::vector<CatalogueRow> old;
    if (ReadCatalogueRows(apcPath, old)) {
      for (const CatalogueRow& row : old)
        if (row.flag == 'c') marked.push_back(row);
    }
  }
  std::vector<bool> markUsed(marked.size(), false);
  // Returns 'c' for the first marked old row within 1 arcsecond; a mark may serve several new
  // rows, and markUsed only records that it served at least once.
  const auto flagFor = [&](double ra, double dec) {
    for (size_t i = 0; i < marked.size(); ++i) {
      if (SameStar(marked[i].ra, marked[i].dec, ra, dec)) {
        markUsed[i] = true;
        return 'c';
      }
    }
    return '-';
  };

  // Header line: raTenths × 6 gives seconds, since a tenth of a minute is 6 s, so the RTAND
  // request prints "RTAND 23h11m12s  53d 2m 0s".
  std::string text = request.fieldName + " " +
                     FormatC("%2dh%2dm%2ds %3dd%2dm%2ds\r\n", request.raHours, request.raMinutes,
                            6 * request.raTenths, request.decDegrees, request.decMinutes, 0);
  // Tycho-2 stars come first in file order, then the unmatched variables with zero motions and
  // extra.
  for (const TychoStar& t : stars) {
    text += FormatCatalogueRow(CatalogueRow{t.variable, t.ra, t.dec, t.pmRa, t.pmDec, t.mag, t.extra,
                                            flagFor(t.ra, t.dec)});
  }
  for (const Variable& v : variables) {
    if (!v.matched) {
      text += FormatCatalogueRow(
          CatalogueRow{v.number, v.ra, v.dec, 0.0, 0.0, v.mag, 0.0f, flagFor(v.ra, v.dec)});
    }
  }
  const tellwyn::AtomicWriteResult written = tellwyn::WriteFileAtomically(apcPath, text);
  if (!written.ok()) {
    // Progress is set back to 0 whether or not the write succeeded.
    report(0);
    say("Cannot open files!\n" + apcPath + ": " + tellwyn::AtomicWriteMessage(written, apcPath));
    return FieldCatalogueStatus::CannotWriteApc;
  }

  report(0);
  // The variables count includes those that matched a Tycho-2 star and got no row of their own.
  std::string result = FormatC("Extracted: %d common stars and %d variables.",
                               static_cast<int>(stars.size()), static_cast<int>(variables.size()));
  if (skipped > 0) {
    result += FormatC("\nSkipped %d catalogue entries with impossible coordinates.", skipped);
  }
  if (!marked.empty()) {
    const int marksKept = static_cast<int>(std::count(markUsed.begin(), markUsed.end(), true));
    result += FormatC("\nKept %d of %d comparison star marks of the old file.", marksKept,
                      static_cast<int>(marked.size()));
  }
  say(result);
  return FieldCatalogueStatus::Ok;
}

// Reads the twelve fields in FormatCatalogueRow's order; on any failure row is left unchanged. "-0
// 30 0.000" gives a Dec of -0.5 because the sign comes from the text, not from d.
bool ParseCatalogueRow(const std::string& line, CatalogueRow& row) {
  detail::TextScanner scan(line);
  int h = 0, rm = 0, d = 0, dm = 0;
  float rs = 0.0f, ds = 0.0f;
  bool negative = false;
  CatalogueRow r;
  if (!scan.ReadInt(r.variable) || !scan.ReadInt(h) || !scan.ReadInt(rm) || !scan.ReadFloat(rs) ||
      !scan.ReadSignedInt(d, negative) || !scan.ReadInt(dm) || !scan.ReadFloat(ds) ||
      !scan.ReadDouble(r.pmRa) || !scan.ReadDouble(r.pmDec) || !scan.ReadDouble(r.mag) ||
      !scan.ReadFloat(r.extra) || !scan.ReadChar(r.flag)) {
    return false;
  }
  r.ra = h + (rm + rs / 60.0) / 60.0;
  // Minutes and seconds take the sign of the degrees field's text.
  const double rest = (dm + ds / 60.0) / 60.0;
  r.dec = negative ? d - rest : d + rest;
  row = r;
  return true;
}

// Returns false only when the file cannot be opened; the first line is a header, so an empty or
// header-only file gives true with no rows.
bool ReadCatalogueRows(const std::string& apcPath, std::vector<CatalogueRow>& rows) {
  rows.clear();
  std::ifstream in(apcPath, std::ios::binary);
  if (!in) return false;
  std::string line;
  if (!ReadLine(in, line)) return true;  // no header line: no rows
  CatalogueRow row;
  while (ReadLine(in, line)) {
    // Blank lines (left by hand editing) are skipped as a formatted read
    // skips white space; the first row that is not complete ends the list.
    if (line.find_first_not_of(" \t\r\v\f") == std::string::npos) continue;
    if (!ParseCatalogueRow(line, row)) break;
    rows.push_back(row);
  }
  return true;
}

// Each row's J2000 position is moved with its proper motions to epoch; positions[i] belongs to
// rows[i].
std::vector<SkyPosition> PrecessCatalogueRows(const std::vector<CatalogueRow>& rows, double epoch) {
  std::vector<SkyPosition> positions(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    astro::PrecessCoordinates(rows[i].ra, rows[i].dec, 2000.0, rows[i].pmRa, rows[i].pmDec,
                              positions[i].ra, positions[i].dec, epoch);
  }
  return positions;
}

int SelectPrecessedBox(const std::vector<CatalogueRow>& rows,
                       const std::vector<SkyPosition>& positions, int& comparisonCount,
                       double centreRa, double centreDec, double boxWidth, double boxHeight,
                       std::vector<StarEntry>& stars) {
  // Half the box sides divided by 3600: a box 1800 wide gives hw 0.25, compared with |xi|.
  const double hw = boxWidth / 7200.0;
  const double hh = boxHeight / 7200.0;
  stars.clear();
  int comparisons = 0;
  // The shorter of the two vectors bounds the loop, so mismatched lengths cannot index past
  // either.
  const size_t count = std::min(rows.size(), positions.size());
  for (size_t i = 0; i < count; ++i) {
    const CatalogueRow& row = rows[i];
    const SkyPosition& at = positions[i];
    double xi = 0.0, eta = 0.0;
    StandardCoordinates(centreRa, centreDec, at.ra, at.dec, xi, eta);
    // Written as a negated test so a NaN coordinate is also left out.
    if (!(std::fabs(eta) < hh && std::fabs(xi) < hw)) continue;
    StarEntry s;
    s.index = static_cast<int>(i) + 1;  // rows count from 1, inside the box or not
    // x is xi scaled by 3600 with its sign flipped, y is eta scaled by 3600.
    s.x = -3600.0 * xi;
    s.y = 3600.0 * eta;
    s.mag = row.mag;
    s.ra = at.ra;
    s.dec = at.dec;
    s.flag = row.flag;
    s.match = -1;
    stars.push_back(s);
    if (row.flag == 'c') ++comparisons;
  }
  // Counts 'c' rows inside the box only; the return value is the number of stars inside.
  comparisonCount = comparisons;
  return static_cast<int>(stars.size());
}

int SelectCatalogueBox(const std::vector<CatalogueRow>& rows, int& comparisonCount,
                       double centreRa, double centreDec, double epoch, double boxWidth,
                       double boxHeight, std::vector<StarEntry>& stars) {
  return SelectPrecessedBox(rows, PrecessCatalogueRows(rows, epoch), comparisonCount, centreRa,
                            centreDec, boxWidth, boxHeight, stars);
}

// When the file cannot be opened, two lines are logged if a sink is given, stars is emptied, 0 is
// returned and comparisonCount is left as it was.
int ReadFieldCatalogue(int& comparisonCount, double centreRa, double centreDec, double epoch,
                       double boxWidth, double boxHeight, std::vector<StarEntry>& stars,
                       const std::string& apcPath, const LogSink& log) {
  std::vector<CatalogueRow> rows;
  if (!ReadCatalogueRows(apcPath, rows)) {
    if (log) {
      log("Unable to open catalogue file!");
      log(apcPath);
    }
    stars.clear();
    return 0;
  }
  return SelectCatalogueBox(rows, comparisonCount, centreRa, centreDec, epoch, boxWidth,
                            boxHeight, stars);
}

}  // namespace kestrune
