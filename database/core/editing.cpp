/*
 * Edits the in-memory database. Cells are stored as consecutive blocks, one per star in star
 * order, and counts[k] is the length of star k's block. Each function keeps stars, counts and
 * cells in step so that this layout still holds afterwards. A star's block start is the sum of the
 * counts before it.
 */
#include "database/core/editing.h"

#include <string>

namespace morvane {

void DeleteStar(PhotometryDatabase& db, int32_t k) {
  if (k < 0 || k >= db.StarCount()) return;
  int64_t start = 0;
  // With counts 4, 2 and 5, star 2's block starts at cell 6.
  for (int32_t j = 0; j < k; ++j) start += db.counts[j];
  db.cells.erase(db.cells.begin() + start, db.cells.begin() + start + db.counts[k]);
  db.stars.erase(db.stars.begin() + k);
  db.counts.erase(db.counts.begin() + k);
}

int RemoveSporadicStars(PhotometryDatabase& db, int minCells, DatabaseSink& sink) {
  // One compaction pass gives the same database as removing the stars one
  // by one, without moving the cells once per removed star.
  int removed = 0;
  int lastRemoved = 0;  // index of the last removed star, in the numbering after its removal
  size_t keptStars = 0, keptCells = 0, readCell = 0;
  const size_t nStars = db.stars.size();
  auto showProgress = [&]() {
    const int current = static_cast<int>(nStars) - removed;
    // The percentage is the last removed star's new index over the remaining star count; 100 stars
    // with 10 removed, the last at 45, give 45 * 100 / 90 = 50. The int64 product cannot overflow.
    const int percent = current > 0 ? static_cast<int>(int64_t{lastRemoved} * 100 / current) : 100;
    sink.SetStatusText(5, "Removing sporadic objects - " + std::to_string(percent) + "% done.");
  };
  showProgress();
  for (size_t k = 0; k < nStars; ++k) {
    const int32_t n = db.counts[k];
    if (n < minCells) {
      ++removed;
      lastRemoved = static_cast<int>(keptStars);
      // readCell skips the removed block while keptCells stays put, opening the gap that later
      // blocks are copied into.
      readCell += n;
      showProgress();
      continue;
    }
    // Copying starts only after a removal, so an untouched prefix is never rewritten; copying
    // forward is sound because each write index is at most its read index.
    if (keptStars != k) {
      db.stars[keptStars] = db.stars[k];
      db.counts[keptStars] = n;
    }
    if (keptCells != readCell)
      for (int32_t c = 0; c < n; ++c) db.cells[keptCells + c] = db.cells[readCell + c];
    ++keptStars;
    keptCells += n;
    readCell += n;
  }
  db.stars.resize(keptStars);
  db.counts.resize(keptStars);
  db.cells.resize(keptCells);
  sink.SetStatusText(5, "Removing sporadic objects - 100% done.");
  sink.ShowMessage(kMessageCaption, std::to_string(removed) + " sporadic objects removed.");
  return removed;
}

int RemoveStarPoints(PhotometryDatabase& db, int32_t k, float limit, PointSide side, DatabaseSink& sink) {
  if (k < 0 || k >= db.StarCount()) return 0;
  int64_t start = 0;
  for (int32_t j = 0; j < k; ++j) start += db.counts[j];
  int removed = 0;
  int64_t c = start;
  while (c < start + db.counts[k]) {
    const float mag = db.cells[c].mag;
    // Above qualifies brighter cells (smaller magnitude) and Below fainter ones; a magnitude equal
    // to the limit never qualifies.
    const bool qualifies = side == PointSide::Above ? mag < limit : mag > limit;
    if (!qualifies) {
      ++c;
      continue;
    }
    // This is checked only when a point qualifies, so a two-cell star with nothing to remove gets
    // no message.
    if (db.counts[k] < 3) {
      sink.ShowMessage(kMessageCaption, "Only two points left. Can't remove them!");
      break;
    }
    db.cells.erase(db.cells.begin() + c);  // the next cell moves into place c
    --db.counts[k];
    ++removed;
  }
  return removed;
}

}  // namespace morvane
