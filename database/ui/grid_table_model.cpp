#include "grid_table_model.h"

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

void GridTableModel::RefreshRow(int row) {
  if (row < 1 || row >= GridRowCount()) return;
  if (grid_) grid_->RefreshCells();
  emit dataChanged(index(row - 1, 0), index(row - 1, columnCount() - 1));
}

int GridTableModel::GridRowCount() const { return grid_ ? grid_->RowCount() : kEmptyGridSize; }

int GridTableModel::GridColumnCount() const { return grid_ ? grid_->ColumnCount() : kEmptyGridSize; }

QString GridTableModel::GridText(int row, int column) const {
  return grid_ ? QString::fromStdString(grid_->Text(row, column)) : QString();
}

int GridTableModel::rowCount(const QModelIndex& parent) const {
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
