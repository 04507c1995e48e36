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

  // The card being edited.
  QString Line() const;
  void SetLine(const QString& text);

 private:
  QLineEdit* lineEdit_ = nullptr;
  QPushButton* applyButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

}  // namespace vantreel
