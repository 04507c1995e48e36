// The About box: product name, description, version, "OK".
#pragma once

#include <QDialog>

class QPushButton;

namespace vantreel {

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* parent = nullptr);
  QPushButton* OKButton = nullptr;
};

}  // namespace vantreel
