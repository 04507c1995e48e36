/*
 * Marks comparison stars in an APC catalogue file. ParseApcRow turns one text row into an ApcStar,
 * and ChooseComparisonStars filters and ranks the parsed stars without touching the file.
 * MarkComparisonStars reads every line along with its own line end, parses star rows, and sets the
 * last non-blank character of each chosen row to 'c'. It then writes all lines back, using each
 * star's stored line number to find its row.
 */
#include "tools/demo_frames/comparison_stars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/demo_frames/demo_field.h"
#include "tools/demo_frames/sky_geometry.h"
#include "common/text_format.h"

namespace demo {

bool ParseApcRow(const std::string& line, ApcStar& star) {
  int number, rh, rm, dd, dm;
  float rs, ds, extra;
  double pmRa, pmDec, mag;
  char flag;
  if (tellwyn::ScanC(line.c_str(), "%d %d %d %f %d %d %f %lf %lf %lf %f %c", &number, &rh, &rm, &rs,
                  &dd, &dm, &ds, &pmRa, &pmDec, &mag, &extra, &flag) != 12)
    return false;
  // The sign of the declination stands on the degrees field.
  std::istringstream fields(line);
  std::string skip, degreesText;
  // The fifth whitespace field is the declination degrees, after the number and the three RA
  // fields.
  fields >> skip >> skip >> skip >> skip >> degreesText;
  const bool negative = !degreesText.empty() && degreesText[0] == '-';
  star.variable = number;
  // Example: 23 11 12.0 gives 23 + (11 + 0.2) / 60 = 23.18667 h.
  star.ra = rh + (rm + rs / 60.0) / 60.0;
  // std::abs keeps the sign from being applied twice; "-0 30 0" gives 0.5, then -0.5.
  const double absDec = std::abs(dd) + (dm + ds / 60.0) / 60.0;
  star.dec = negative ? -absDec : absDec;
  star.mag = mag;
  star.flag = flag;
  return true;
}

std::vector<int> ChooseComparisonStars(const std::vector<ApcStar>& stars,
                                       const ComparisonRequest& request) {
  std::vector<int> candidates;
  for (int i = 0; i < static_cast<int>(stars.size()); ++i) {
    const ApcStar& s = stars[i];
    // Rows with a nonzero variable number never qualify.
    if (s.variable != 0) continue;
    if (s.mag < request.brightest || s.mag > request.faintest) continue;
    double xi, eta;
    StandardCoordinates(request.centreRa, request.centreDec, s.ra, s.dec, xi, eta);
    if (std::abs(xi) > request.maxDistance || std::abs(eta) > request.maxDistance) continue;
    bool excluded = false;
    for (const auto& [ra, dec] : request.avoid)
      if (SeparationArcsec(s.ra, s.dec, ra, dec) < 10.0) excluded = true;
    for (const auto& [ra, dec] : request.uncatalogued)
      if (SeparationArcsec(s.ra, s.dec, ra, dec) < request.isolation) excluded = true;
    // Every other row counts here, including variables and stars outside the magnitude range; the
    // scan stops once the star is excluded.
    for (int j = 0; j < static_cast<int>(stars.size()) && !excluded; ++j)
      if (j != i && SeparationArcsec(s.ra, s.dec, stars[j].ra, stars[j].dec) < request.isolation)
        excluded = true;
    if (!excluded) candidates.push_back(i);
  }
  const double middle = 0.5 * (request.brightest + request.faintest);
  // Closest to the middle magnitude comes first; with 8.3 to 9.3, V 8.7 (0.1 off) precedes V 9.0
  // (0.2 off), and stable_sort keeps file order on ties.
  std::stable_sort(candidates.begin(), candidates.end(), [&](int a, int b) {
    return std::abs(stars[a].mag - middle) < std::abs(stars[b].mag - middle);
  });
  std::vector<int> chosen;
  // Greedy: a candidate within `spacing` of an earlier pick is skipped, so fewer than `count` may
  // be returned.
  for (int c : candidates) {
    if (static_cast<int>(chosen.size()) >= request.count) break;
    bool spaced = true;
    for (int o : chosen)
      if (SeparationArcsec(stars[c].ra, stars[c].dec, stars[o].ra, stars[o].dec) < request.spacing)
        spaced = false;
    if (spaced) chosen.push_back(c);
  }
  return chosen;
}

bool MarkComparisonStars(const std::string& apcPath, const ComparisonRequest& request,
                         std::vector<ApcStar>& chosen, std::string& error) {
  std::ifstream in(apcPath, std::ios::binary);
  if (!in) {
    error = "cannot open " + apcPath;
    return false;
  }
  std::vector<std::string> lines;  // without their line ends
  std::vector<std::string> ends;
  std::string line;
  while (std::getline(in, line)) {
    std::string end = "\n";
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
      end = "\r\n";
    }
    lines.push_back(line);
    // The final line keeps no end when the file lacks a trailing newline, so the rewrite
    // reproduces it.
    ends.push_back(in.eof() ? "" : end);
  }
  in.close();

  std::vector<ApcStar> stars;
  for (int i = 1; i < static_cast<int>(lines.size()); ++i) {
    ApcStar s;
    if (!ParseApcRow(lines[i], s)) break;  // rows end at the first unreadable one
    s.line = i;
    stars.push_back(s);
  }
  const std::vector<int> picked = ChooseComparisonStars(stars, request);
  // Nothing is written when too few stars qualify.
  if (picked.size() < 3) {
    error = "only " + std::to_string(picked.size()) + " suitable comparison stars in " + apcPath;
    return false;
  }
  chosen.clear();
  for (int p : picked) {
    std::string& row = lines[stars[p].line];
    const size_t flagAt = row.find_last_not_of(" \t");
    row[flagAt] = 'c';
    stars[p].flag = 'c';
    chosen.push_back(stars[p]);
  }
  std::ofstream out(apcPath, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "cannot rewrite " + apcPath;
    return false;
  }
  for (size_t i = 0; i < lines.size(); ++i) out << lines[i] << ends[i];
  if (!out) {
    error = "cannot write " + apcPath;
    return false;
  }
  return true;
}

}  // namespace demo
