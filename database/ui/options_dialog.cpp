/*
 * Builds the Options dialog: three number edits and a check box in one group box, plus OK and
 * Cancel buttons that close it by accept or reject. It converts the edits into a DatabaseSettings
 * on request. ShowLoadedValues overwrites two of the texts after a load. ReadSettings reads all
 * four fields each time, so texts typed earlier stay in force until changed.
 */
#include "database/ui/options_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "database/ui/dialog_parts.h"

namespace morvane {

OptionsDialog::OptionsDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("OptionsForm");
  setWindowTitle("Options");
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  generalBox_ = new QGroupBox(" General ");
  generalBox_->setObjectName("GroupBox1");
  auto* fields = new QVBoxLayout(generalBox_);
  // Each edit's key kind fits its value: the threshold takes digits only, the radius takes no
  // sign, and the offset may be negative.
  minDataPointsEdit_ = AddLabeledEdit(fields, "LabeledEdit1", "Display stars having at least .. data points:",
                                      NumberKeys::Digits, "15");
  // Initial decimal texts go through FormatLocaleFixed, so their separator is the one the
  // validator accepts; 2.5 shows as "2,5" under a decimal-comma locale.
  matchRadiusEdit_ = AddLabeledEdit(fields, "LabeledEdit2", "Cross-identification radius [pixels]:",
                                    NumberKeys::Decimal, FormatLocaleFixed(2.5, 1));
  magnitudeOffsetEdit_ = AddLabeledEdit(fields, "LabeledEdit3", "Magnitude offset:", NumberKeys::SignedDecimal,
                                        FormatLocaleFixed(0.0, 1));
  hjdCheckBox_ = new QCheckBox("Convert JD to HJD");
  hjdCheckBox_->setObjectName("CheckBox1");
  hjdCheckBox_->setChecked(true);
  fields->addWidget(hjdCheckBox_);

  okButton_ = tellwyn::NewClosingButton(this, "OkButton", "&OK", tellwyn::ClosesWith::kAccept);
  okButton_->setDefault(true);
  cancelButton_ = tellwyn::NewClosingButton(this, "CancelButton", "&Cancel", tellwyn::ClosesWith::kReject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(generalBox_);
  layout->addLayout(ButtonRow(okButton_, cancelButton_));
  setFixedWidth(360);
}

void OptionsDialog::ShowLoadedValues(int minDataPoints, float magnitudeOffset) {
  minDataPointsEdit_->setText(QString::number(minDataPoints));
  // Four decimals: an offset of 0.25 shows as "0.2500" (or "0,2500").
  magnitudeOffsetEdit_->setText(FormatLocaleFixed(magnitudeOffset, 4));
}

// Conversions run in field order and return at the first failure, so `error` names only the first
// bad text. The check box cannot fail. Radius and offset are read as doubles and narrowed to
// float.
std::optional<DatabaseSettings> OptionsDialog::ReadSettings(QString* error) const {
  auto minPoints = ReadInt(minDataPointsEdit_, error);
  if (!minPoints) return std::nullopt;
  auto radius = ReadDouble(matchRadiusEdit_, error);
  if (!radius) return std::nullopt;
  auto offset = ReadDouble(magnitudeOffsetEdit_, error);
  if (!offset) return std::nullopt;
  DatabaseSettings settings;
  settings.minDataPoints = *minPoints;
  settings.matchRadius = static_cast<float>(*radius);
  settings.magnitudeOffset = static_cast<float>(*offset);
  settings.exportHjd = hjdCheckBox_->isChecked();
  return settings;
}

}  // namespace morvane
