// The periods part of the main job's report: the AoV search's results file
// ("aov-results.csv" in the field's folder: name,n,period_d,power,fap,
// amplitude after a header line) read back, the flagged stars listed with
// their periods and false-alarm probabilities, and RT And's recovered
// period compared with its known one.
#pragma once

#include <string>
#include <vector>

#include "tools/demo_frames/flagged_stars.h"
#include "tools/demo_frames/truth_file.h"

namespace demo {

struct PeriodRow {
  std::string name;  // the star's file name ("231110+530133", or with "-2" ...)
  int points = 0;
  double period = 0.0;  // days; 0 when none was found
  double power = 0.0;
  double fap = 1.0;
  double amplitude = 0.0;
};

// Reads the results file. False with `error` when it cannot be read or a
// line is malformed.
bool ReadPeriodRows(const std::string& path, std::vector<PeriodRow>& rows, std::string& error);

// How a found period relates to a known one: "the period" when they agree
// within `tolerance` (relative), "half of the period", "a third of the
// period" ... or "twice the period" ... for integer ratios 2 to 6 that
// agree within it; empty when none does.
std::string PeriodRelation(double found, double known, double tolerance);

// The report lines: the flagged stars (their light-curve files, `flagged`)
// with period and FAP, most significant first, at most `limit` lines;
// then one line per planted variable saying whether its recovered period
// (the row nearest its position, within `toleranceArcsec`) is within 0.1 %
// of the planted one or of an integer ratio of it.
std::vector<std::string> PeriodReport(const std::vector<FlaggedStar>& flagged, const std::vector<PeriodRow>& rows,
                                      const Truth& truth, double toleranceArcsec, int limit);

}  // namespace demo
