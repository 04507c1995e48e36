// Mean positions and magnitudes, scatter, class counts and grid numbering
// of the shown stars (count >= minDataPoints). Hidden stars are neither
// changed nor counted, except in the total.
#pragma once

#include "database/core/database_model.h"
#include "database/core/database_sink.h"

namespace morvane {

struct StarStatistics {
  int var = 0;                     // shown stars flagged variable
  int com = 0;                     // other shown stars
  int vis = 0;                     // var + com: the grid's data rows
  int tot = 0;                     // all stars
  float brightestMean = 200.0f;    // smallest meanMag of a shown star (no offset)
  float faintestMean = -200.0f;    // largest meanMag of a shown star
};

// Sets meanMag, ra and dec of every shown star to the unweighted means of its
// cells (meanMag summed in float32, positions in double).
void ComputeMeans(PhotometryDatabase& db, int minDataPoints);

// ComputeMeans, then sigmaMag of every shown star (n - 1 in the denominator,
// 0 for a single cell), the class counts and the extreme means. Writes the
// status panels: "VAR: n", "COM: n", "VIS: n", "TOT: n" into 1..4, and
// "Analising..." into 5 while it works.
StarStatistics AnalyseStars(PhotometryDatabase& db, int minDataPoints, DatabaseSink& sink);

// Numbers the shown stars 1..VIS into gridRow by ascending ra, ties in index
// order; hidden stars get -1. Returns VIS. Shows "Sorting stars..." in
// status panel 5 while it works.
int SortStars(PhotometryDatabase& db, int minDataPoints, DatabaseSink& sink);

}  // namespace morvane
