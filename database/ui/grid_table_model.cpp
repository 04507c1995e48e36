/*
 * Adapts the grid model to Qt's table interface. Rows shift by one, so the grid's title row
 * becomes the header. When any star's period is known, Period and FAP columns are inserted at
 * shown columns 4 and 5, and the grid's own columns from 4 on move two places right.
 */
#include "database/ui/grid_table_model.h"

#include <algorithm>

namespace morvane {

namespace {
constexpr int kEmptyGridSize = 20;  // rows and columns before the first grid
}

GridTableModel::GridTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void GridTableModel::SetGrid(std::unique_ptr<DatabaseGridModel> grid) {
  beginResetModel();
  grid_ = std::move(grid);
  endResetModel();
}

void GridTableModel::SetPeriods(std::vector<StarPeriod> periods) {
  beginResetModel();
  periods_ = std::move(periods);
  hasPeriods_ = std::any_of(periods_.begin(), periods_.end(), [](const StarPeriod& p) { return p.known; });
  endResetModel();
}

int GridTableModel::GridColumnOf(int column) const {
  if (!hasPeriods_ || column < 4) return column;
  // With periods, shown columns 4 and 5 map to -1 and column 6 onward maps to grid column 4
  // onward; for example, shown column 7 reads grid column 5.
  if (column < 6) return -1;
  return column - 2;
}

void GridTableModel::RefreshRow(int row) {
  if (row < 1 || row >= GridRowCount()) return;
  // Every cell is refreshed in the grid model, but only model row row - 1 is reported changed, so
  // views repaint that row alone.
  if (grid_) grid_->RefreshCells();
  emit dataChanged(index(row - 1, 0), index(row - 1, columnCount() - 1));
}

int GridTableModel::GridRowCount() const { return grid_ ? grid_->RowCount() : kEmptyGridSize; }

int GridTableModel::GridColumnCount() const {
  if (!grid_) return kEmptyGridSize;
  return grid_->ColumnCount() + (hasPeriods_ ? 2 : 0);
}

QString GridTableModel::GridText(int row, int column) const {
  if (!grid_) return {};
  const int gridColumn = GridColumnOf(column);
  if (gridColumn >= 0) return QString::fromStdString(grid_->Text(row, gridColumn));
  if (row == 0) return column == 4 ? "Period [d]" : "FAP";
  const int32_t star = grid_->StarOfRow(row);
  // A row whose star index is negative or has no entry in the period list shows blank Period and
  // FAP cells.
  if (star < 0 || static_cast<size_t>(star) >= periods_.size()) return {};
  const StarPeriod& p = periods_[star];
  return QString::fromStdString(column == 4 ? FormatPeriodCell(p) : FormatFapCell(p));
}

int GridTableModel::rowCount(const QModelIndex& parent) const {
  // One less than the grid, because grid row 0 is the header and not a model row.
  return parent.isValid() ? 0 : GridRowCount() - 1;
}

int GridTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : GridColumnCount();
}

QVariant GridTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return GridText(index.row() + 1, index.column());
}

QVariant GridTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return GridText(0, section);
  return {};
}

}  // namespace morvane
