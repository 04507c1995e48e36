// What the window shows of the AoV search's per-star results: the Period
// and FAP grid columns (matched to the stars by their file names, as the
// results file names them), the periodogram with its best peak, and the
// light curve folded on a period over two cycles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/core/aov_results_file.h"
#include "database/core/aov_search.h"
#include "database/core/database_model.h"

namespace morvane {

struct StarPeriod {
  bool known = false;  // the star has a row in the results
  double period = 0.0;  // days (0 when no frequency was tried)
  double fap = 1.0;
};

// The result row of every star (index order) among `rows`: shown stars are
// named as the search named them ("-2" ... for repeated names); hidden
// stars have none.
std::vector<StarPeriod> MatchPeriodResults(const PhotometryDatabase& db, int minDataPoints,
                                           const std::vector<AovResultRow>& rows);

// Grid texts: the period with 6 decimals ("" when 0), the FAP in
// scientific notation with 2 decimals.
std::string FormatPeriodCell(const StarPeriod& p);
std::string FormatFapCell(const StarPeriod& p);

// The highest statistic of a periodogram: its index, or -1 when empty.
int BestPeakIndex(const AovPeriodogramCurve& curve);

struct FoldedPoint {
  double phase = 0.0;  // 0 <= phase < 2
  double mag = 0.0;    // magnitude + offset
};

// Star `star`'s cells folded on `period` days (phase 0 at its first cell,
// times as the light-curve export writes them), each point drawn twice:
// at its phase and one cycle later. Sorted by phase. Empty for a period
// that is not a positive finite number.
std::vector<FoldedPoint> FoldTwoCycles(const PhotometryDatabase& db, int32_t star, const DatabaseSettings& settings,
                                       double period);

}  // namespace morvane
