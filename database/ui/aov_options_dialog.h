// "AoV Options": periods, harmonics, power threshold, accuracy and the
// false-alarm limit. Created once by the main window; it keeps its texts
// between uses.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "database/core/aov_search.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace morvane {

class AovOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AovOptionsDialog(QWidget* parent = nullptr);

  // The search settings in the edits; on a text that does not convert,
  // empty, with the conversion error in `error`.
  std::optional<AovOptions> ReadOptions(QString* error) const;

  // Writes the default texts into the edits (as at start-up).
  void WriteDefaults();

 private:
  QGroupBox* aovBox_ = nullptr;
  QLineEdit* minPeriodEdit_ = nullptr;   // "Min period [days]: "
  QLineEdit* maxPeriodEdit_ = nullptr;   // "Max period [days]: "
  QLineEdit* harmonicsEdit_ = nullptr;   // "Number of harmonics: "
  QLineEdit* thresholdEdit_ = nullptr;   // "Power threshold: "
  QLineEdit* accuracyEdit_ = nullptr;    // "Accuracy: "
  QLineEdit* maxFapEdit_ = nullptr;      // "Max false-alarm prob.:" (1: no limit)
  QPushButton* goButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

}  // namespace morvane
