/*
 * Reads the AoV results table and builds the text lines of a report from it. ReadPeriodRows loads
 * the CSV rows. PeriodReport joins those rows to the flagged stars by light-curve name and lists
 * them by false-alarm probability. Then, for each planted variable, it finds the nearest searched
 * row by position and describes that row's period against the known one with PeriodRelation.
 */
#include "tools/demo_frames/period_report.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tools/demo_frames/demo_field.h"

namespace demo {

namespace {

std::string Format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// Output longer than 511 characters is cut off by vsnprintf.
std::string Format(const char* pattern, ...) {
  char text[512];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return text;
}

// The file name of a light curve "<name>-<filter>.dat" without "-<filter>".
std::string NameOfLightCurve(const std::string& path) {
  std::string stem = path.substr(path.find_last_of('/') + 1);
  stem = stem.substr(0, stem.rfind('.'));
  // "dir/231106-530133-V.dat" gives the stem "231106-530133-V", whose last dash is at 13, so
  // "231106-530133" is returned. In "231106-530133.dat" the only dash is the sign at 6, so the
  // stem is kept whole.
  const size_t dash = stem.rfind('-');
  return dash != std::string::npos && dash >= 13 ? stem.substr(0, dash) : stem;
}

bool ParseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  std::istringstream in(text);
  // The classic locale fixes '.' as the decimal point. Requiring eof makes any trailing text fail,
  // as in "1.5x" or "1.5 ".
  in.imbue(std::locale::classic());
  in >> value;
  return !in.fail() && in.eof();
}

}  // namespace

bool ReadPeriodRows(const std::string& path, std::vector<PeriodRow>& rows, std::string& error) {
  rows.clear();
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Stripping the carriage return of CRLF files lets the exact header match and the number
    // parsing still succeed.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (number == 1) {
      if (line != "name,n,period_d,power,fap,amplitude") {
        error = path + ": not an AoV results file";
        return false;
      }
      continue;
    }
    if (line.empty()) continue;
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string f; std::getline(split, f, ',');) fields.push_back(f);
    PeriodRow row;
    double n = 0;
    // One bad row aborts the read with its line number. The count n is parsed as a number and
    // truncated to int.
    if (fields.size() != 6 || !ParseNumber(fields[1], n) || !ParseNumber(fields[2], row.period) ||
        !ParseNumber(fields[3], row.power) || !ParseNumber(fields[4], row.fap) ||
        !ParseNumber(fields[5], row.amplitude)) {
      error = path + ": malformed line " + std::to_string(number);
      return false;
    }
    row.name = fields[0];
    row.points = static_cast<int>(n);
    rows.push_back(row);
  }
  // Only a file with no line at all is an error here; a header alone returns true with no rows.
  if (number == 0) {
    error = path + ": empty file";
    return false;
  }
  return true;
}

std::string PeriodRelation(double found, double known, double tolerance) {
  // Writing the test as !(x > 0) also rejects NaN; an empty result means no relation was found.
  if (!(found > 0.0) || !(known > 0.0)) return {};
  if (std::fabs(found / known - 1.0) <= tolerance) return "the period";
  static const char* const kParts[] = {"", "", "half", "a third", "a quarter", "a fifth", "a sixth"};
  static const char* const kTimes[] = {"", "", "twice", "three times", "four times", "five times", "six times"};
  // Smaller k is tried first, and at each k the fraction comes before the multiple. For example,
  // found 0.25 and known 0.5 match at k 2 as "half of the period".
  for (int k = 2; k <= 6; ++k) {
    if (std::fabs(found * k / known - 1.0) <= tolerance) return std::string(kParts[k]) + " of the period";
    if (std::fabs(found / (k * known) - 1.0) <= tolerance) return std::string(kTimes[k]) + " the period";
  }
  return {};
}

std::vector<std::string> PeriodReport(const std::vector<FlaggedStar>& flagged, const std::vector<PeriodRow>& rows,
                                      const Truth& truth, double toleranceArcsec, int limit) {
  std::vector<std::string> lines;
  struct Listed {
    const PeriodRow* row;
    std::string label;
  };
  std::vector<Listed> listed;
  for (const FlaggedStar& s : flagged) {
    const std::string name = NameOfLightCurve(s.path);
    // Flagged stars without a row in the table are left out of the list.
    auto it = std::find_if(rows.begin(), rows.end(), [&](const PeriodRow& r) { return r.name == name; });
    if (it == rows.end()) continue;
    listed.push_back({&*it, s.truthVariable >= 0 ? "<- " + truth.variables[s.truthVariable].name : ""});
  }
  // The stable sort keeps the name order of flagged among rows with equal FAP.
  std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.row->fap < b.row->fap; });
  lines.push_back(Format("Periods of the flagged stars (AoV search, most significant first): %zu", listed.size()));
  int shown = 0;
  for (const Listed& l : listed) {
    // With limit 10 and 15 rows, ten rows are printed and then "... and 5 more". A negative limit
    // never matches, so every row is printed.
    if (shown++ == limit) {
      lines.push_back(Format("  ... and %d more", static_cast<int>(listed.size()) - limit));
      break;
    }
    std::string line = Format("  %-16s %4d points  period %11.7f d  FAP %8.1e", l.row->name.c_str(),
                              l.row->points, l.row->period, l.row->fap);
    if (!l.label.empty()) line += "  " + l.label;
    lines.push_back(line);
  }

  // Each planted variable: the searched star at its position.
  for (const TruthVariable& v : truth.variables) {
    const PeriodRow* best = nullptr;
    double nearest = toleranceArcsec;
    // All rows are searched, not only the flagged ones. The nearest row below the tolerance wins.
    for (const PeriodRow& r : rows) {
      double ra, dec;
      if (!ParseStarName(r.name.substr(0, 13), ra, dec)) continue;
      // The name truncates the seconds: compare with the middle of that second.
      const double d = SeparationArcsec(ra + 0.5 / 3600.0, dec + (dec < 0 ? -0.5 : 0.5) / 3600.0, v.ra, v.dec);
      if (d < nearest) {
        nearest = d;
        best = &r;
      }
    }
    if (!best) {
      lines.push_back(Format("%s was not searched (no star at its position in the database).", v.name.c_str()));
      continue;
    }
    const std::string relation = PeriodRelation(best->period, v.period, 0.001);
    if (relation == "the period")
      lines.push_back(Format("%s: recovered period %.7f d is within 0.1 %% of %.7f d (FAP %.1e).", v.name.c_str(),
                             best->period, v.period, best->fap));
    else if (!relation.empty())
      lines.push_back(Format("%s: recovered period %.7f d is %s %.7f d, within 0.1 %% (FAP %.1e).",
                             v.name.c_str(), best->period, relation.c_str(), v.period, best->fap));
    else
      lines.push_back(Format("%s: recovered period %.7f d is NOT within 0.1 %% of %.7f d or an integer ratio of it "
                             "(FAP %.1e).",
                             v.name.c_str(), best->period, v.period, best->fap));
  }
  return lines;
}

}  // namespace demo
