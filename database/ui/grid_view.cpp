/*
 * Keeps column 0 in place by laying a second table view over the main one. The overlay shares the
 * main view's model and selection model and shows only column 0. Signal connections copy column
 * 0's width, the row heights and the vertical scroll position between the views. Its geometry
 * follows resizes and model resets.
 */
#include "database/ui/grid_view.h"

#include <QHeaderView>
#include <algorithm>
#include <QScrollBar>

namespace morvane {

GridView::GridView(QWidget* parent) : QTableView(parent), frozen_(new QTableView(this)) {
  frozen_->setObjectName("FrozenColumn");
  frozen_->setFocusPolicy(Qt::NoFocus);
  frozen_->verticalHeader()->hide();
  frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  frozen_->setWordWrap(false);
  frozen_->setStyleSheet("QTableView { border: none; }");
  // The main viewport goes under the overlay, so the frozen column paints above the scrolling
  // cells.
  viewport()->stackUnder(frozen_);

  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
    if (column == 0) {
      frozen_->setColumnWidth(0, size);
      UpdateFrozenGeometry();
    }
  });
  connect(verticalHeader(), &QHeaderView::sectionResized, this,
          [this](int row, int, int size) { frozen_->setRowHeight(row, size); });
  // Scrolling either view moves the other. setValue with an unchanged value emits nothing, so the
  // two connections do not loop.
  connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(), &QAbstractSlider::setValue);
  connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(), &QAbstractSlider::setValue);
}

void GridView::setModel(QAbstractItemModel* model) {
  QTableView::setModel(model);
  frozen_->setModel(model);
  // With a shared selection model there is one current cell, so a click in the frozen column
  // selects in the main view too.
  frozen_->setSelectionModel(selectionModel());
  // A new grid may have other columns: only column 0 stays in the frozen view.
  connect(model, &QAbstractItemModel::modelReset, this, [this] {
    HideScrollingColumns();
    frozen_->setColumnWidth(0, columnWidth(0));
    UpdateFrozenGeometry();
  });
  HideScrollingColumns();
  UpdateFrozenGeometry();
}

void GridView::HideScrollingColumns() {
  if (!model()) return;
  for (int column = 0; column < model()->columnCount(); ++column) frozen_->setColumnHidden(column, column != 0);
}

void GridView::UpdateFrozenGeometry() {
  const int left = (verticalHeader()->isVisible() ? verticalHeader()->width() : 0) + frameWidth();
  // The height spans the header plus the viewport, because the overlay shows its own header above
  // column 0.
  frozen_->setGeometry(left, frameWidth(), columnWidth(0),
                       viewport()->height() + horizontalHeader()->height());
}

void GridView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  UpdateFrozenGeometry();
}

void GridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  // Column 0 is always in sight: for it, only the rows scroll (to the
  // first column visible beside it), never the columns.
  if (!index.isValid() || index.column() > 0 || model()->columnCount() < 2) {
    QTableView::scrollTo(index, hint);
    return;
  }
  // columnAt one pixel past column 0's width finds the first column shown beside the overlay, at
  // least column 1. For example, if column 9 starts under the overlay's edge, the row is scrolled
  // into sight with column 9 as the target, so no sideways scroll happens.
  const int beside = std::max(1, columnAt(columnWidth(0) + 1));
  QTableView::scrollTo(model()->index(index.row(), beside), hint);
}

}  // namespace morvane
