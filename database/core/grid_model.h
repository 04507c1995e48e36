// The texts of the data grid as a table: row 0 holds the column titles,
// rows 1..VIS the shown stars in grid order (ascending ra), columns 0..3 the
// star's name, mean magnitude, sigma and class, and column 4 + k the star's
// magnitude in observation k. The window shows this table; the multicolour
// export reads it.
#pragma once

#include <string>
#include <vector>

#include "database/core/database_model.h"
#include "database/core/database_sink.h"

namespace morvane {

class DatabaseGridModel {
 public:
  // Numbers the shown stars (SortStars: every star's gridRow is set) and
  // prepares the table. "Drawing grid..." is shown in status panel 5 while
  // it works, "NCELLS: n" in panel 6 afterwards. The model refers to `db`,
  // which must outlive it and stay unchanged while it is used.
  DatabaseGridModel(PhotometryDatabase& db, const DatabaseSettings& settings, DatabaseSink& sink);

  int RowCount() const { return static_cast<int>(rowStars_.size()) + 1; }
  int ColumnCount() const { return db_->ObservationCount() + 4; }
  // Row 0 is fixed when there is at least one data row.
  bool HasFixedRow() const { return RowCount() > 1; }

  // Index of the star in data row `row` (1-based), or -1.
  int32_t StarOfRow(int row) const;

  // Rereads the stars' cell positions after cells were removed (the rows
  // and their stars stay).
  void RefreshCells();

  // The text of one cell; empty outside the table.
  std::string Text(int row, int column) const;

 private:
  const PhotometryDatabase* db_;
  float offset_;
  std::vector<int32_t> rowStars_;    // star index per data row
  std::vector<int64_t> blockStarts_;
};

// Formats a magnitude as the grid does (fixed, 4 decimals).
std::string FormatGridMagnitude(float value);

}  // namespace morvane
