/*
 * Presents a PhotometryDatabase as a text table. The constructor runs SortStars, which sets each
 * star's gridRow and returns the number of shown rows. It then maps each row to its star index and
 * caches each star's first cell position from BlockStarts. Text reads names, statistics and cell
 * magnitudes from the database on demand. After cells are removed, RefreshCells must be called so
 * the cached block starts match the cells again.
 */
#include "database/core/grid_model.h"

#include "database/core/star_statistics.h"
#include "common/text_format.h"

namespace morvane {

std::string FormatGridMagnitude(float value) { return tellwyn::FormatFixed(value, 0, 4); }

DatabaseGridModel::DatabaseGridModel(PhotometryDatabase& db, const DatabaseSettings& settings, DatabaseSink& sink)
    : db_(&db), offset_(settings.magnitudeOffset) {
  // vis is the number of shown stars. A star whose gridRow falls outside 1..vis gets no row.
  int vis = SortStars(db, settings.minDataPoints, sink);
  sink.SetStatusText(5, "Drawing grid...");
  // A row that no star claims keeps -1, and Text then returns empty strings for it.
  rowStars_.assign(vis, -1);
  for (size_t k = 0; k < db.stars.size(); ++k) {
    int32_t row = db.stars[k].gridRow;
    if (row >= 1 && row <= vis) rowStars_[row - 1] = static_cast<int32_t>(k);
  }
  blockStarts_ = BlockStarts(db);
  sink.SetStatusText(5, "");
  sink.SetStatusText(6, "NCELLS: " + std::to_string(db.CellCount()));
}

void DatabaseGridModel::RefreshCells() { blockStarts_ = BlockStarts(*db_); }

int32_t DatabaseGridModel::StarOfRow(int row) const {
  if (row < 1 || row > static_cast<int>(rowStars_.size())) return -1;
  return rowStars_[row - 1];
}

std::string DatabaseGridModel::Text(int row, int column) const {
  if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return {};
  if (row == 0) {
    static const char* const kTitles[] = {"Star Name", "Mean Mag", "Sigma Mag", "Variability"};
    if (column < 4) return kTitles[column];
    int k = column - 4;
    // Observation column 4 + k is titled "k+1) <time>", so column 4 reads "1) " followed by its
    // time with 3 decimals.
    return std::to_string(k + 1) + ") " + tellwyn::FormatFixed(db_->observationTimes[k], 0, 3);
  }
  int32_t k = rowStars_[row - 1];
  // A view may repaint while the database is being edited, before the grid
  // is rebuilt: stars and cells that moved give empty texts, never a read
  // outside the arrays.
  if (k < 0 || k >= db_->StarCount() || static_cast<size_t>(k) + 1 >= blockStarts_.size()) return {};
  const DatabaseStar& star = db_->stars[k];
  switch (column) {
    case 0: return std::to_string(row) + ") " + FormatStarName(star);
    // The magnitude offset is added to the mean and to the cell magnitudes only; sigma is a
    // spread, so it is shown unchanged.
    case 1: return FormatGridMagnitude(star.meanMag + offset_);
    case 2: return FormatGridMagnitude(star.sigmaMag);
    case 3: return star.variable == 1 ? "VARIABLE" : " ";
    default: {
      // This guards against a star's block running past the cell array when the cache is stale.
      if (blockStarts_[k] + db_->counts[k] > db_->CellCount()) return {};
      // The search runs inside the star's own block. It gives -1 when the star has no cell for
      // that observation, and the grid cell then stays empty.
      int64_t cell = FindCellOfObservation(*db_, blockStarts_[k], db_->counts[k], column - 4);
      if (cell < 0) return {};
      return FormatGridMagnitude(db_->cells[cell].mag + offset_);
    }
  }
}

}  // namespace morvane
