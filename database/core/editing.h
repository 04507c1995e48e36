// Thinning out the loaded database in memory: removing a star, the
// sporadic objects (stars seen too rarely) and light-curve points above or
// below a magnitude. Nothing is saved here and there is no undo.
#pragma once

#include <cstdint>

#include "database/core/database_model.h"
#include "database/core/database_sink.h"

namespace morvane {

// Removes star k with its cells; later stars and cells move down.
void DeleteStar(PhotometryDatabase& db, int32_t k);

// Removes every star with fewer than `minCells` cells in one pass. Shows
// "Removing sporadic objects - n% done." in status panel 5 as it goes and
// "...100% done." at the end, then the message "<n> sporadic objects
// removed." Returns the number removed.
int RemoveSporadicStars(PhotometryDatabase& db, int minCells, DatabaseSink& sink);

enum class PointSide {
  Above,  // brighter than the limit (smaller magnitudes, higher in the picture)
  Below,  // fainter than the limit
};

// Removes the cells of star k whose magnitude lies strictly on `side` of
// `limit` (without offset), walking the star's block in order. A star is
// never taken below two cells: the first removal that would do so shows
// "Only two points left. Can't remove them!" and ends the walk. Returns the
// number of cells removed.
int RemoveStarPoints(PhotometryDatabase& db, int32_t k, float limit, PointSide side, DatabaseSink& sink);

}  // namespace morvane
