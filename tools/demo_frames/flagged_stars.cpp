/*
 * Reads back the light-curve files of a folder and turns each file name into a sky position.
 * ReadFlaggedStars lists the folder and parses each name with ParseStarName. It then scans the
 * file for its point count and magnitude range, and picks the nearest truth variable within the
 * tolerance. The result is sorted by name.
 */
#include "tools/demo_frames/flagged_stars.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/demo_frames/demo_field.h"

namespace demo {

// Only the first 13 characters are read, so longer names pass. For example, "231106+530133" gives
// ra 23 + 11/60 + 6/3600 = 23.185 h and dec 53.025833.
bool ParseStarName(const std::string& name, double& ra, double& dec) {
  if (name.size() < 13 || (name[6] != '+' && name[6] != '-')) return false;
  for (int i : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12})
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  auto two = [&](int at) { return (name[at] - '0') * 10 + (name[at + 1] - '0'); };
  ra = two(0) + two(2) / 60.0 + two(4) / 3600.0;
  const double d = two(7) + two(9) / 60.0 + two(11) / 3600.0;
  // The sign applies to the whole of d, so a name with "-00" degrees still gives a negative dec.
  dec = name[6] == '-' ? -d : d;
  return true;
}

bool ReadFlaggedStars(const std::string& folder, const Truth& truth, double toleranceArcsec,
                      std::vector<FlaggedStar>& stars, std::string& error) {
  namespace fs = std::filesystem;
  stars.clear();
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    error = "cannot list " + folder + ": " + ec.message();
    return false;
  }
  for (const fs::directory_entry& entry : it) {
    if (!entry.is_regular_file() || entry.path().extension() != ".dat") continue;
    FlaggedStar s;
    s.path = entry.path().string();
    // Keeping 13 characters drops the "-F" suffix; files whose names don't parse are skipped
    // without an error.
    s.name = entry.path().stem().string().substr(0, 13);
    if (!ParseStarName(s.name, s.ra, s.dec)) continue;
    std::ifstream in(entry.path());
    std::string line;
    // Starting outside any real magnitude lets the first point set both ends; a file with no
    // readable point keeps these values and 0 points.
    s.brightest = 1e9;
    s.faintest = -1e9;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      double t, m;
      if (!(fields >> t >> m)) continue;
      ++s.points;
      s.brightest = std::min(s.brightest, m);
      s.faintest = std::max(s.faintest, m);
    }
    // The name truncates the seconds: compare with the middle of that second.
    const double ra = s.ra + 0.5 / 3600.0;
    const double dec = s.dec + (s.dec < 0 ? -0.5 : 0.5) / 3600.0;
    // Starting at the tolerance with a strict < means a match needs a smaller separation; on ties
    // the first variable wins.
    double best = toleranceArcsec;
    for (int v = 0; v < static_cast<int>(truth.variables.size()); ++v) {
      const double d = SeparationArcsec(ra, dec, truth.variables[v].ra, truth.variables[v].dec);
      if (d < best) {
        best = d;
        s.truthVariable = v;
      }
    }
    stars.push_back(s);
  }
  // The directory listing has no defined order, so sorting makes the output repeatable.
  std::sort(stars.begin(), stars.end(),
            [](const FlaggedStar& a, const FlaggedStar& b) { return a.name < b.name; });
  return true;
}

}  // namespace demo
