// The Header window: one header card per grid row, where the viewer keeps
// the header of the current image, the line editor on double click, and the
// "Object: " text that commands writing OBJECT use.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QTableWidget;

namespace vantreel {

class EditLineDialog;
class ViewerDialogs;

class HeaderWindow : public QWidget {
  Q_OBJECT

 public:
  HeaderWindow(ViewerDialogs* dialogs, EditLineDialog* lineEditor, QWidget* parent = nullptr);

  // Replaces all rows: row r holds "r+1" and card r. Sets the row count to
  // cardCount and the grid height to 17 * cardCount + 5 pixels.
  void SetCards(const std::vector<std::string>& cards, int cardCount);
  int RowCount() const;
  QString Card(int row) const;     // text of column 1; empty beyond the rows
  void SetCard(int row, const QString& text);
  std::vector<std::string> Cards() const;  // every row's column-1 text (Latin-1)
  QString ObjectName() const;      // text of the "Object: " edit
  int SelectedRow() const { return selectedRow_; }

 public slots:
  void onCellSelected(int row, int column);
  void onCellDoubleClicked();  // edits the selected card in the line editor

 private slots:
  void onCloseClicked();

 private:
  QTableWidget* grid_ = nullptr;
  QScrollArea* scrollArea_ = nullptr;
  QPushButton* closeButton_ = nullptr;
  QLineEdit* objectEdit_ = nullptr;  // "Object: "
  ViewerDialogs* dialogs_;
  EditLineDialog* lineEditor_;
  int selectedRow_ = 0;
};

}  // namespace vantreel
