// The About box: product name, description, version, "OK".
#pragma once

#include <QDialog>

class QPushButton;

namespace vantreel {

class ViewerAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit ViewerAboutBox(QWidget* parent = nullptr);

 private:
  QPushButton* okButton_ = nullptr;
};

}  // namespace vantreel
