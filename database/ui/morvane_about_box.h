// "About": the program name and version.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace morvane {

class MorvaneAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit MorvaneAboutBox(QWidget* parent = nullptr);

 private:
  QLabel* productNameLabel_ = nullptr;
  QLabel* versionLabel_ = nullptr;
  QPushButton* okButton_ = nullptr;
};

}  // namespace morvane
