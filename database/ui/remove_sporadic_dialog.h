// The question of "Remove sporadic...", with the threshold edit. Created
// once by the main window; it keeps its text between uses.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace morvane {

class RemoveSporadicDialog : public QDialog {
  Q_OBJECT

 public:
  explicit RemoveSporadicDialog(QWidget* parent = nullptr);

  // The threshold as typed: stars seen fewer times are removed.
  QString MinObservationsText() const;

 private:
  QLineEdit* minObservationsEdit_ = nullptr;
  QPushButton* removeButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

}  // namespace morvane
