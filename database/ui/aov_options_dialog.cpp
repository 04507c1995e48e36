/*
 * Builds a fixed-width dialog that collects AoV period-search settings in six numeric edits inside
 * a group box, with GO and Cancel buttons that accept or reject it. The constructor fills the
 * edits through WriteDefaults. After the dialog closes, ReadOptions parses the edits into an
 * AovOptions and stops at the first field that fails.
 */
#include "database/ui/aov_options_dialog.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "database/ui/dialog_parts.h"

namespace morvane {

AovOptionsDialog::AovOptionsDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("AoVForm");
  setWindowTitle("AoV Options");
  // With CustomizeWindowHint set, only the title bar and close button are shown, so there is no
  // minimize or maximize.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  aovBox_ = new QGroupBox(" AoV (ANOVA) ");
  aovBox_->setObjectName("GroupBox1");
  auto* fields = new QVBoxLayout(aovBox_);
  minPeriodEdit_ = AddLabeledEdit(fields, "LabeledEdit4", "Min period [days]: ", NumberKeys::Decimal, {});
  maxPeriodEdit_ = AddLabeledEdit(fields, "LabeledEdit5", "Max period [days]: ", NumberKeys::Decimal, {});
  harmonicsEdit_ = AddLabeledEdit(fields, "LabeledEdit6", "Number of harmonics: ", NumberKeys::Digits, {});
  thresholdEdit_ = AddLabeledEdit(fields, "LabeledEdit7", "Power threshold: ", NumberKeys::Decimal, {});
  accuracyEdit_ = AddLabeledEdit(fields, "LabeledEdit1", "Accuracy: ", NumberKeys::Decimal, {});
  maxFapEdit_ = AddLabeledEdit(fields, "LabeledEdit8", "Max false-alarm prob.:", NumberKeys::Decimal, {});

  goButton_ = tellwyn::NewClosingButton(this, "GoButton", "&GO!", tellwyn::ClosesWith::kAccept);
  // Pressing Enter triggers GO.
  goButton_->setDefault(true);
  cancelButton_ = tellwyn::NewClosingButton(this, "CancelButton", "&Cancel", tellwyn::ClosesWith::kReject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(aovBox_);
  layout->addLayout(ButtonRow(goButton_, cancelButton_));
  setFixedWidth(260);
  // This has to run after the edits are created, because WriteDefaults dereferences each of them.
  WriteDefaults();
}

// Defaults go in as text, so they reach ReadOptions through the same parsing as typed input.
void AovOptionsDialog::WriteDefaults() {
  minPeriodEdit_->setText(FormatLocaleFixed(0.1, 1));
  maxPeriodEdit_->setText(FormatLocaleFixed(500.0, 1));
  harmonicsEdit_->setText("2");
  thresholdEdit_->setText(FormatLocaleFixed(0.5, 1));
  accuracyEdit_->setText(FormatLocaleFixed(0.1, 1));
  maxFapEdit_->setText(FormatLocaleFixed(1.0, 1));
}

std::optional<AovOptions> AovOptionsDialog::ReadOptions(QString* error) const {
  // The first field that fails to parse ends the read, so later fields are never parsed and error
  // comes only from that field's reader.
  auto harmonics = ReadInt(harmonicsEdit_, error);
  if (!harmonics) return std::nullopt;
  auto minPeriod = ReadDouble(minPeriodEdit_, error);
  if (!minPeriod) return std::nullopt;
  auto maxPeriod = ReadDouble(maxPeriodEdit_, error);
  if (!maxPeriod) return std::nullopt;
  auto accuracy = ReadDouble(accuracyEdit_, error);
  if (!accuracy) return std::nullopt;
  auto threshold = ReadDouble(thresholdEdit_, error);
  if (!threshold) return std::nullopt;
  auto maxFap = ReadDouble(maxFapEdit_, error);
  if (!maxFap) return std::nullopt;
  // Fields are not checked against each other, so a minimum period above the maximum passes
  // through unchanged.
  AovOptions options;
  options.harmonics = *harmonics;
  options.minPeriod = *minPeriod;
  options.maxPeriod = *maxPeriod;
  options.accuracy = *accuracy;
  options.threshold = *threshold;
  // A limit of 1 or more lets every false-alarm probability through: off.
  if (*maxFap < 1.0) options.maxFap = *maxFap;
  return options;
}

}  // namespace morvane
