// Reading back which stars the database flagged VARIABLE: the AoV search
// writes one light-curve file per flagged star, named after the star
// ("hhmmss+ddmmss-F.dat", seconds truncated), into the field's folder.
#pragma once

#include <string>
#include <vector>

#include "tools/demo_frames/truth_file.h"

namespace demo {

struct FlaggedStar {
  std::string name;     // "231106+530133"
  std::string path;     // the light-curve file
  double ra = 0.0;      // hours, from the name (lower corner of the truncated second)
  double dec = 0.0;     // degrees
  int points = 0;       // lines in the light-curve file
  double brightest = 0.0, faintest = 0.0;  // magnitude range of the light curve
  int truthVariable = -1;  // index into Truth::variables, or -1 for none
};

// Parses "hhmmss+ddmmss" (also with '-'); false when the text has another form.
bool ParseStarName(const std::string& name, double& ra, double& dec);

// Lists the "*.dat" light curves of `folder` (sorted by name), reads their
// points and matches each to the nearest planted variable within
// `toleranceArcsec`. False with `error` when the folder cannot be listed.
bool ReadFlaggedStars(const std::string& folder, const Truth& truth, double toleranceArcsec,
                      std::vector<FlaggedStar>& stars, std::string& error);

}  // namespace demo
