// The line editor: one card of at most 80 characters, "Apply" or "Cancel".
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace vantreel {

class EditLineDialog : public QDialog {
  Q_OBJECT

 public:
  explicit EditLineDialog(QWidget* parent = nullptr);

  QLineEdit* Edit1 = nullptr;
  QPushButton* Button1 = nullptr;  // "Apply"
  QPushButton* Button2 = nullptr;  // "Cancel"
};

}  // namespace vantreel
