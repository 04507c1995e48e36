// The data grid's view: a table whose first column (the star names) stays
// in place while the observation columns scroll sideways, as a grid with a
// fixed first column does. A second view over the same model and selection
// shows column 0 on top of the main view.
#pragma once

#include <QTableView>

namespace morvane {

class GridView : public QTableView {
  Q_OBJECT
 public:
  explicit GridView(QWidget* parent = nullptr);
  void setModel(QAbstractItemModel* model) override;
  QTableView* FrozenColumn() const { return frozen_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

 private:
  void HideScrollingColumns();
  void UpdateFrozenGeometry();

  QTableView* frozen_;
};

}  // namespace morvane
