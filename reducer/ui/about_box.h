// The About box: product name, version and purpose, and an OK button.
#pragma once

#include <QDialog>

class QPushButton;

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);

 public slots:
  void OKButtonClick();
};
