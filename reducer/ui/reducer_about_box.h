// The About box: product name, version and purpose, and an OK button.
#pragma once

#include <QDialog>

class QPushButton;

namespace kestrune {

class ReducerAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit ReducerAboutBox(QWidget* parent = nullptr);

 public slots:
  void onOkClicked();
};

}  // namespace kestrune
