/*
 * Builds the database program's small modal forms (Options, About, Remove sporadic, the progress
 * box and the AoV options) from labelled edits limited to number keys and right-aligned button
 * rows. The Options and AoV forms convert their edits with the locale parsers and return a
 * settings or options value only when every field parses. The first bad field stops the reading,
 * and its message goes into the caller's error string. The progress box turns its Cancel button
 * and the Escape key into a single cancelRequested signal.
 */
#include "morvane_forms.h"

#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "number_edit.h"

namespace morvane {

namespace {

// A labelled edit: the label above the edit, as the forms have always shown them.
QLineEdit* AddLabeledEdit(QVBoxLayout* layout, const char* name, const QString& label, NumberKeys keys,
                          const QString& text) {
  auto* caption = new QLabel(label);
  auto* edit = new QLineEdit(text);
  edit->setObjectName(name);
  caption->setBuddy(edit);
  SetNumberKeys(edit, keys);
  layout->addWidget(caption);
  layout->addWidget(edit);
  // The caption and the edit are stacked in the given layout; the returned edit is what the form
  // keeps and reads later.
  return edit;
}

// The leading stretch pushes both buttons to the right edge. The row has no parent until the
// caller adds it with addLayout.
QHBoxLayout* ButtonRow(QPushButton* ok, QPushButton* cancel) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

// A converted number, or the conversion error.
std::optional<double> ReadDouble(const QLineEdit* edit, QString* error) {
  // The message is written only on failure and only when the caller passed a place for it; on
  // success *error is left as it was.
  auto value = ParseLocaleDouble(edit->text());
  if (!value && error) *error = NotAFloatMessage(edit->text());
  return value;
}

std::optional<int> ReadInt(const QLineEdit* edit, QString* error) {
  // Same pattern as ReadDouble, with the integer parser and its own message.
  auto value = ParseLocaleInt(edit->text());
  if (!value && error) *error = NotAnIntegerMessage(edit->text());
  return value;
}

}  // namespace

// ---------------------------------------------------------------- Options

TOptionsForm::TOptionsForm(QWidget* parent) : QDialog(parent) {
  setObjectName("OptionsForm");
  setWindowTitle("Options");
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  GroupBox1 = new QGroupBox(" General ");
  GroupBox1->setObjectName("GroupBox1");
  auto* fields = new QVBoxLayout(GroupBox1);
  // These defaults (15 points, radius 2.5, offset 0.0) are only what the form shows until
  // ShowLoadedValues or the user changes them; nothing is read before ReadSettings.
  LabeledEdit1 = AddLabeledEdit(fields, "LabeledEdit1", "Display stars having at least .. data points:",
                                NumberKeys::Digits, "15");
  LabeledEdit2 = AddLabeledEdit(fields, "LabeledEdit2", "Cross-identification radius [pixels]:",
                                NumberKeys::Decimal, FormatLocaleFixed(2.5, 1));
  LabeledEdit3 = AddLabeledEdit(fields, "LabeledEdit3", "Magnitude offset:", NumberKeys::SignedDecimal,
                                FormatLocaleFixed(0.0, 1));
  CheckBox1 = new QCheckBox("Convert JD to HJD");
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setChecked(true);
  fields->addWidget(CheckBox1);

  OkButton = new QPushButton("&OK");
  OkButton->setObjectName("OkButton");
  OkButton->setDefault(true);
  CancelButton = new QPushButton("&Cancel");
  CancelButton->setObjectName("CancelButton");
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1);
  layout->addLayout(ButtonRow(OkButton, CancelButton));
  setFixedWidth(360);
}

// Only the point count and the magnitude offset are refreshed; the radius and the HJD box keep
// what they held. The offset is shown with four decimals, so 0.125 appears as 0.1250 with a
// point-decimal locale.
void TOptionsForm::ShowLoadedValues(int minDataPoints, float magnitudeOffset) {
  LabeledEdit1->setText(QString::number(minDataPoints));
  LabeledEdit3->setText(FormatLocaleFixed(magnitudeOffset, 4));
}

std::optional<DatabaseSettings> TOptionsForm::ReadSettings(QString* error) const {
  // The fields are read in screen order, and the first one that fails to parse returns nullopt.
  // For example, "abc" in the points edit returns before the radius is looked at, and *error
  // describes that field.
  auto minPoints = ReadInt(LabeledEdit1, error);
  if (!minPoints) return std::nullopt;
  auto radius = ReadDouble(LabeledEdit2, error);
  if (!radius) return std::nullopt;
  auto offset = ReadDouble(LabeledEdit3, error);
  if (!offset) return std::nullopt;
  DatabaseSettings settings;
  settings.minDataPoints = *minPoints;
  // The parsed doubles are narrowed to float, so digits beyond float precision are dropped.
  settings.matchRadius = static_cast<float>(*radius);
  settings.magnitudeOffset = static_cast<float>(*offset);
  settings.exportHjd = CheckBox1->isChecked();
  return settings;
}

// ---------------------------------------------------------------- About

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("About");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  ProductName = new QLabel("Morvane");
  ProductName->setObjectName("ProductName");
  QFont bold = ProductName->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.5);
  ProductName->setFont(bold);
  Version = new QLabel("Version 0.94");
  Version->setObjectName("Version");
  OKButton = new QPushButton("OK");
  OKButton->setObjectName("OKButton");
  OKButton->setDefault(true);
  // Its only button accepts, and the title-bar close button rejects through the standard dialog
  // path.
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* panel = new QFrame;
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);
  auto* texts = new QVBoxLayout(panel);
  texts->addWidget(ProductName, 0, Qt::AlignCenter);
  texts->addWidget(Version, 0, Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel);
  layout->addWidget(OKButton, 0, Qt::AlignCenter);
  setFixedSize(260, 160);
}

// ---------------------------------------------------------------- Remove sporadic

TRemSporForm::TRemSporForm(QWidget* parent) : QDialog(parent) {
  setObjectName("RemSporForm");
  setWindowTitle("Message");
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* panel = new QFrame;
  panel->setObjectName("Panel1");
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Raised);
  auto* first = new QLabel("Do you really want to remove all stars (sporadic objects) which were observed less than:");
  first->setWordWrap(true);
  // The count starts at 2. The form itself never reads this edit; it only ends with accept or
  // reject.
  RSEdit1 = new QLineEdit("2");
  RSEdit1->setObjectName("RSEdit1");
  RSEdit1->setMaximumWidth(60);
  SetNumberKeys(RSEdit1, NumberKeys::Digits);
  auto* second = new QLabel("times? There is no undo function and the data will be lost.");
  second->setWordWrap(true);
  auto* texts = new QVBoxLayout(panel);
  texts->addWidget(first);
  texts->addWidget(RSEdit1, 0, Qt::AlignHCenter);
  texts->addWidget(second);

  RemoveButton = new QPushButton("Remove");
  RemoveButton->setObjectName("RemoveButton");
  CancelButton = new QPushButton("Cancel");
  CancelButton->setObjectName("CancelButton");
  // Cancel is the default button, so Enter rejects instead of removing data that has no undo.
  CancelButton->setDefault(true);
  // Remove only accepts the dialog; whoever ran it does the removal.
  connect(RemoveButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel);
  layout->addLayout(ButtonRow(RemoveButton, CancelButton));
  setFixedWidth(340);
}

// ---------------------------------------------------------------- Progress box

TKom::TKom(QWidget* parent) : QDialog(parent) {
  setObjectName("Kom");
  setWindowTitle("Zzz...");
  // No border icons: a title bar only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setCursor(Qt::WaitCursor);
  StaticText1 = new QLabel;
  StaticText1->setObjectName("StaticText1");
  StaticText1->setMinimumWidth(360);
  CGauge1 = new QProgressBar;
  CGauge1->setObjectName("CGauge1");
  // The bar runs from 0 to 100, so callers give it a percentage.
  CGauge1->setRange(0, 100);
  CGauge1->setValue(0);
  CGauge1->setTextVisible(true);
  CGauge1->setStyleSheet(
      "QProgressBar { background: blue; color: white; border: 1px solid navy; text-align: center; }"
      "QProgressBar::chunk { background: navy; }");
  CancelButton = new QPushButton("Cancel");
  CancelButton->setObjectName("CancelButton");
  // The wait cursor set on the whole dialog would otherwise show over the button too; the arrow
  // keeps it looking clickable.
  CancelButton->setCursor(Qt::ArrowCursor);
  // Cancel disables itself before emitting, so a second click or Escape cannot emit
  // cancelRequested twice; only SetCancellable(true) enables it again.
  connect(CancelButton, &QPushButton::clicked, this, [this] {
    CancelButton->setEnabled(false);
    emit cancelRequested();
  });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(StaticText1);
  layout->addWidget(CGauge1);
  layout->addWidget(CancelButton, 0, Qt::AlignRight);
  setModal(true);
  // The box starts with Cancel hidden. A caller that supports cancelling must call
  // SetCancellable(true) before the run, or Escape and Cancel do nothing.
  SetCancellable(false);
}

void TKom::SetCancellable(bool cancellable) {
  CancelButton->setVisible(cancellable);
  CancelButton->setEnabled(cancellable);
}

// Overrides the dialog's reject so Escape never closes the box. It acts as a Cancel click only
// while Cancel is visible and enabled; otherwise nothing happens and the box stays up.
void TKom::reject() {
  if (CancelButton->isVisible() && CancelButton->isEnabled()) CancelButton->click();
}

// ---------------------------------------------------------------- AoV options

TAoVForm::TAoVForm(QWidget* parent) : QDialog(parent) {
  setObjectName("AoVForm");
  setWindowTitle("AoV Options");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  GroupBox1 = new QGroupBox(" AoV (ANOVA) ");
  GroupBox1->setObjectName("GroupBox1");
  auto* fields = new QVBoxLayout(GroupBox1);
  // The edits are created empty, and FormCreate at the end of the constructor fills in the
  // defaults.
  LabeledEdit4 = AddLabeledEdit(fields, "LabeledEdit4", "Min period [days]: ", NumberKeys::Decimal, {});
  LabeledEdit5 = AddLabeledEdit(fields, "LabeledEdit5", "Max period [days]: ", NumberKeys::Decimal, {});
  LabeledEdit6 = AddLabeledEdit(fields, "LabeledEdit6", "Number of harmonics: ", NumberKeys::Digits, {});
  LabeledEdit7 = AddLabeledEdit(fields, "LabeledEdit7", "Power threshold: ", NumberKeys::Decimal, {});
  LabeledEdit1 = AddLabeledEdit(fields, "LabeledEdit1", "Accuracy: ", NumberKeys::Decimal, {});
  LabeledEdit8 = AddLabeledEdit(fields, "LabeledEdit8", "Max false-alarm prob.:", NumberKeys::Decimal, {});

  GoButton = new QPushButton("&GO!");
  GoButton->setObjectName("GoButton");
  GoButton->setDefault(true);
  CancelButton = new QPushButton("&Cancel");
  CancelButton->setObjectName("CancelButton");
  connect(GoButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1);
  layout->addLayout(ButtonRow(GoButton, CancelButton));
  setFixedWidth(260);
  // This must come after all six edits exist, because FormCreate writes into each of them.
  FormCreate();
}

void TAoVForm::FormCreate() {
  LabeledEdit4->setText(FormatLocaleFixed(0.1, 1));
  LabeledEdit5->setText(FormatLocaleFixed(500.0, 1));
  LabeledEdit6->setText("2");
  LabeledEdit7->setText(FormatLocaleFixed(0.5, 1));
  LabeledEdit1->setText(FormatLocaleFixed(0.1, 1));
  LabeledEdit8->setText(FormatLocaleFixed(1.0, 1));
}

std::optional<AovOptions> TAoVForm::ReadOptions(QString* error) const {
  // The order here is harmonics, periods, accuracy, threshold, then the false-alarm limit, not the
  // screen order. The first bad field decides the message: "x" in both harmonics and min period
  // reports the harmonics text.
  auto harmonics = ReadInt(LabeledEdit6, error);
  if (!harmonics) return std::nullopt;
  auto minPeriod = ReadDouble(LabeledEdit4, error);
  if (!minPeriod) return std::nullopt;
  auto maxPeriod = ReadDouble(LabeledEdit5, error);
  if (!maxPeriod) return std::nullopt;
  auto accuracy = ReadDouble(LabeledEdit1, error);
  if (!accuracy) return std::nullopt;
  auto threshold = ReadDouble(LabeledEdit7, error);
  if (!threshold) return std::nullopt;
  auto maxFap = ReadDouble(LabeledEdit8, error);
  if (!maxFap) return std::nullopt;
  AovOptions options;
  options.harmonics = *harmonics;
  options.minPeriod = *minPeriod;
  options.maxPeriod = *maxPeriod;
  options.accuracy = *accuracy;
  // Min and max period are not compared, so a minimum above the maximum passes through unchanged.
  options.threshold = *threshold;
  // A limit of 1 or more lets every false-alarm probability through: off.
  if (*maxFap < 1.0) options.maxFap = *maxFap;
  // With FormCreate's default of 1.0, maxFap keeps the value AovOptions is constructed with; a
  // limit such as 0.05 would be stored.
  return options;
}

}  // namespace morvane
