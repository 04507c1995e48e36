// "Options": the shown-star threshold, the cross-identification radius, the
// magnitude offset and the HJD conversion of exported light curves. Created
// once by the main window; it keeps its texts between uses.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "database/core/database_model.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace morvane {

class OptionsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit OptionsDialog(QWidget* parent = nullptr);

  // Writes the texts of the threshold and the offset (as a load does).
  void ShowLoadedValues(int minDataPoints, float magnitudeOffset);

  // The settings in the edits; on a text that does not convert, empty, with
  // the conversion error in `error`.
  std::optional<DatabaseSettings> ReadSettings(QString* error) const;

 private:
  QGroupBox* generalBox_ = nullptr;
  QLineEdit* minDataPointsEdit_ = nullptr;    // "Display stars having at least .. data points:"
  QLineEdit* matchRadiusEdit_ = nullptr;      // "Cross-identification radius [pixels]:"
  QLineEdit* magnitudeOffsetEdit_ = nullptr;  // "Magnitude offset:"
  QCheckBox* hjdCheckBox_ = nullptr;          // "Convert JD to HJD"
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

}  // namespace morvane
