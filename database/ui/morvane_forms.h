// The small modal forms of the database program: Options, About, the
// sporadic-objects question, the progress box and the AoV options. Each is
// created once by the main window and keeps its texts between uses.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "aov_search.h"
#include "database_model.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace morvane {

// "Options": the shown-star threshold, the cross-identification radius, the
// magnitude offset and the HJD conversion of exported light curves.
class TOptionsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TOptionsForm(QWidget* parent = nullptr);

  // Writes the texts of the threshold and the offset (as a load does).
  void ShowLoadedValues(int minDataPoints, float magnitudeOffset);

  // The settings in the edits; on a text that does not convert, empty, with
  // the conversion error in `error`.
  std::optional<DatabaseSettings> ReadSettings(QString* error) const;

  QGroupBox* GroupBox1;
  QLineEdit* LabeledEdit1;  // "Display stars having at least .. data points:"
  QLineEdit* LabeledEdit2;  // "Cross-identification radius [pixels]:"
  QLineEdit* LabeledEdit3;  // "Magnitude offset:"
  QCheckBox* CheckBox1;     // "Convert JD to HJD"
  QPushButton* OkButton;
  QPushButton* CancelButton;
};

// "About": the program name and version.
class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);
  QLabel* ProductName;
  QLabel* Version;
  QPushButton* OKButton;
};

// The question of "Remove sporadic...", with the threshold edit.
class TRemSporForm : public QDialog {
  Q_OBJECT
 public:
  explicit TRemSporForm(QWidget* parent = nullptr);
  QLineEdit* RSEdit1;
  QPushButton* RemoveButton;
  QPushButton* CancelButton;
};

// The progress box "Zzz...": a text line, a gauge 0..100 and, for long
// runs that can stop part-way, a Cancel button.
class TKom : public QDialog {
  Q_OBJECT
 public:
  explicit TKom(QWidget* parent = nullptr);
  // Shows or hides the Cancel button (shown for the AoV search).
  void SetCancellable(bool cancellable);

  QLabel* StaticText1;
  QProgressBar* CGauge1;
  QPushButton* CancelButton;

 signals:
  void cancelRequested();

 protected:
  void reject() override;  // Escape and the close request mean Cancel
};

// "AoV Options": periods, harmonics, power threshold, accuracy and the
// false-alarm limit.
class TAoVForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAoVForm(QWidget* parent = nullptr);

  // The search settings in the edits; on a text that does not convert,
  // empty, with the conversion error in `error`.
  std::optional<AovOptions> ReadOptions(QString* error) const;

  // Writes the default texts into the edits (as at start-up).
  void FormCreateDefaults() { FormCreate(); }

  QGroupBox* GroupBox1;
  QLineEdit* LabeledEdit4;  // "Min period [days]: "
  QLineEdit* LabeledEdit5;  // "Max period [days]: "
  QLineEdit* LabeledEdit6;  // "Number of harmonics: "
  QLineEdit* LabeledEdit7;  // "Power threshold: "
  QLineEdit* LabeledEdit1;  // "Accuracy: "
  QLineEdit* LabeledEdit8;  // "Max false-alarm prob.:" (1: no limit)
  QPushButton* GoButton;
  QPushButton* CancelButton;

 private:
  void FormCreate();
};

}  // namespace morvane
