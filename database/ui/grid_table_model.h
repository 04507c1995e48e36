// The data grid as a Qt table model over DatabaseGridModel: the view asks
// only for the cells it paints, so 2000 stars x 300 observations cost
// nothing until they are scrolled into sight. Row 0 of the grid (the
// column titles) is the horizontal header; data row r of the grid is model
// row r - 1.
#pragma once

#include <QAbstractTableModel>
#include <memory>
#include <vector>

#include "database/core/grid_model.h"
#include "database/core/period_view.h"

namespace morvane {

class GridTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit GridTableModel(QObject* parent = nullptr);

  // Shows a new grid (nullptr: the empty 20 x 20 grid of a fresh window).
  void SetGrid(std::unique_ptr<DatabaseGridModel> grid);
  const DatabaseGridModel* Grid() const { return grid_.get(); }
  DatabaseGridModel* Grid() { return grid_.get(); }

  // The period results per star index (empty or none known: no columns).
  void SetPeriods(std::vector<StarPeriod> periods);
  bool HasPeriodColumns() const { return hasPeriods_; }

  // The grid model's column of a shown column, or -1 for Period and FAP.
  int GridColumnOf(int column) const;

  // Repaints grid row `row` (1-based) from the data.
  void RefreshRow(int row);

  // The shown table's size, title row included (20 x 20 before the first grid).
  int GridRowCount() const;
  int GridColumnCount() const;
  // The text of shown cell (row, column), row 0 being the titles.
  QString GridText(int row, int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::unique_ptr<DatabaseGridModel> grid_;
  std::vector<StarPeriod> periods_;
  bool hasPeriods_ = false;
};

}  // namespace morvane
