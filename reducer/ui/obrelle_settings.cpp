// The "Settings" page: one control per setting, read on change or when the
// control loses the focus, the flags, the calibration frames and the APC
// registry list.
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "apc_registry.h"
#include "obrelle_dialogs.h"
#include "obrelle_main.h"
#include "setting_values.h"
#include "user_numbers.h"

namespace {

// Formats a setting for its edit with one decimal place through the shared user-number helper; the
// Change handlers later parse that same text back.
QString OneDecimal(double value) { return kestrune_ui::UserNumberText(value, 1); }

// Form layout with tight margins and spacing for the small group boxes; FieldsStayAtSizeHint keeps
// each edit at its size hint instead of stretching it across the group.
QFormLayout* CompactForm(QWidget* parent) {
  auto* form = new QFormLayout(parent);
  form->setContentsMargins(6, 4, 6, 4);
  form->setVerticalSpacing(2);
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  return form;
}

// Both spellings of each extension are listed because Linux file names are case-sensitive; unlike
// the frame filter, it offers no zipped forms for dark and flat frames.
const char* kCalibrationFilter = "FITS files (*.FTS *.fts *.FIT *.fit *.FITS *.fits);;All files (*)";

}  // namespace

// Creates a setting edit with no parent; it is reparented when a layout places it in a group box.
// The object name lets findChild locate it, and the 60-pixel cap keeps the forms narrow.
QLineEdit* TObrelleForm::addEdit(const char* name, const QString& text) {
  auto* edit = new QLineEdit(text);
  edit->setObjectName(name);
  edit->setMaximumWidth(60);
  return edit;
}

// Builds the page in a fixed order: the edits first, because the group layouts place them, then
// the five groups, the page grid, and last the signal connections. setControlTextsFromSettings
// dereferences the controls made here, so it can only run after this.
QWidget* TObrelleForm::buildSettingsPage() {
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName("TabSheet1");

  // Each edit starts empty; setControlTextsFromSettings fills it from the settings records.
  Edit9 = addEdit("Edit9", {});
  phEdit1 = addEdit("phEdit1", {});
  Edit8 = addEdit("Edit8", {});
  phEdit6 = addEdit("phEdit6", {});
  phEdit2 = addEdit("phEdit2", {});
  phEdit3 = addEdit("phEdit3", {});
  phEdit4 = addEdit("phEdit4", {});
  phEdit5 = addEdit("phEdit5", {});
  phEdit8 = addEdit("phEdit8", {});
  phEdit7 = addEdit("phEdit7", {});
  Edit3 = addEdit("Edit3", {});
  idEdit3 = addEdit("idEdit3", {});
  idEdit2 = addEdit("idEdit2", {});
  idEdit4 = addEdit("idEdit4", {});
  phEdit11 = addEdit("phEdit11", {});
  Edit11 = addEdit("Edit11", {});
  Edit10 = addEdit("Edit10", {});
  Edit12 = addEdit("Edit12", {});

  // "Image"
  auto* image = new QGroupBox("Image");
  image->setObjectName("GroupBoxImage");
  auto* imageForm = CompactForm(image);
  flRadioBut1 = new QRadioButton("object-filter_MJD.pht");
  flRadioBut1->setObjectName("flRadioBut1");
  flRadioBut2 = new QRadioButton("image-name.pht");
  flRadioBut2->setObjectName("flRadioBut2");
  // With auto-exclusivity off, the two buttons do not uncheck each other, so flRadioBut1Click and
  // flRadioBut2Click set both states by hand. They also re-check a button that a click on it had
  // just unchecked.
  flRadioBut1->setAutoExclusive(false);
  flRadioBut2->setAutoExclusive(false);
  auto* nameBox = new QVBoxLayout;
  nameBox->setSpacing(0);
  nameBox->addWidget(flRadioBut1);
  nameBox->addWidget(flRadioBut2);
  imageForm->addRow("Output file name:", nameBox);
  CheckBox1 = new QCheckBox("horizontal (X axis)");
  CheckBox1->setObjectName("CheckBox1");
  CheckBox2 = new QCheckBox("vertical (Y axis)");
  CheckBox2->setObjectName("CheckBox2");
  auto* flipBox = new QVBoxLayout;
  flipBox->setSpacing(0);
  flipBox->addWidget(CheckBox1);
  flipBox->addWidget(CheckBox2);
  imageForm->addRow("Flip image(s):", flipBox);
  imageForm->addRow("Star detection threshold:", phEdit6);
  imageForm->addRow("Saturation level:", phEdit7);
  imageForm->addRow("Pixel scale [arcsec/pixel]:", Edit3);
  imageForm->addRow("Rotation step [deg]:", idEdit3);
  imageForm->addRow("Rotation range +/- [deg]:", idEdit2);
  imageForm->addRow("Astrometry calibration box size:", idEdit4);
  imageForm->addRow("Cross-identification radius:", phEdit11);
  CheckBox3 = new QCheckBox("Write XY stars' positions to DAT file(s)");
  CheckBox3->setObjectName("CheckBox3");
  CheckBox4 = new QCheckBox("Convert JD to HJD for central coordinates");
  CheckBox4->setObjectName("CheckBox4");
  imageForm->addRow(CheckBox3);
  imageForm->addRow(CheckBox4);

  // "Star characteristics"
  auto* star = new QGroupBox("Star characteristics");
  star->setObjectName("GroupBoxStar");
  auto* starForm = CompactForm(star);
  starForm->addRow("Min FWHM:", phEdit4);
  starForm->addRow("Max FWHM:", phEdit5);
  starForm->addRow("Expected FWHM:", phEdit8);
  starForm->addRow("PSF fit radius:", Edit8);

  // "Aperture photometry"
  auto* aperture = new QGroupBox("Aperture photometry");
  aperture->setObjectName("GroupBoxAperture");
  auto* apGrid = new QGridLayout(aperture);
  apGrid->setContentsMargins(6, 4, 6, 4);
  apGrid->setVerticalSpacing(2);
  RadioButton1 = new QRadioButton("fixed");
  RadioButton1->setObjectName("RadioButton1");
  RadioButton2 = new QRadioButton("auto");
  RadioButton2->setObjectName("RadioButton2");
  // Same scheme as the output-name buttons: applyAutoAperture sets both states and enables only
  // the edit of the chosen mode.
  RadioButton1->setAutoExclusive(false);
  RadioButton2->setAutoExclusive(false);
  apGrid->addWidget(new QLabel("Aperture size:"), 0, 0);
  apGrid->addWidget(RadioButton1, 0, 1);
  apGrid->addWidget(Edit9, 0, 2);
  apGrid->addWidget(new QLabel("pixels"), 0, 3);
  apGrid->addWidget(RadioButton2, 1, 1);
  apGrid->addWidget(phEdit1, 1, 2);
  apGrid->addWidget(new QLabel("x sigma"), 1, 3);
  apGrid->addWidget(new QLabel("Background:"), 2, 0);
  apGrid->addWidget(new QLabel("Inner radius:"), 2, 1);
  apGrid->addWidget(phEdit2, 2, 2);
  apGrid->addWidget(new QLabel("Outer radius:"), 3, 1);
  apGrid->addWidget(phEdit3, 3, 2);
  // Rows 0 and 1 pair each aperture mode with its edit and unit, and rows 2 and 3 hold the
  // background radii, so the exact-aperture controls start at row 4.
  addExactApertureControls(apGrid, 4);

  // "Transformation"
  auto* transformation = new QGroupBox("Transformation");
  transformation->setObjectName("GroupBoxTransformation");
  auto* trForm = CompactForm(transformation);
  trForm->addRow("Min catalog stars:", Edit11);
  trForm->addRow("Min common stars:", Edit10);
  trForm->addRow("Max error [pixel]:", Edit12);

  // "Calibration frames"
  auto* calibration = new QGroupBox("Calibration frames");
  calibration->setObjectName("GroupBoxCalibration");
  auto* calGrid = new QGridLayout(calibration);
  calGrid->setContentsMargins(6, 4, 6, 4);
  calGrid->setVerticalSpacing(2);
  CheckBox6 = new QCheckBox("Dark Frame");
  CheckBox6->setObjectName("CheckBox6");
  // The calibration path edits are read-only: a path enters only through the file dialog of the
  // check box or of the "..." button. The constructor disables these edits and buttons at
  // start-up, and calibrationCheckClicked enables them.
  Edit2 = new QLineEdit;
  Edit2->setObjectName("Edit2");
  Edit2->setReadOnly(true);
  BitBtn2 = new QPushButton("...");
  BitBtn2->setObjectName("BitBtn2");
  BitBtn2->setMaximumWidth(30);
  CheckBox5 = new QCheckBox("Flat Field");
  CheckBox5->setObjectName("CheckBox5");
  Edit1 = new QLineEdit;
  Edit1->setObjectName("Edit1");
  Edit1->setReadOnly(true);
  BitBtn1 = new QPushButton("...");
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setMaximumWidth(30);
  calGrid->addWidget(CheckBox6, 0, 0);
  calGrid->addWidget(Edit2, 0, 1);
  calGrid->addWidget(BitBtn2, 0, 2);
  calGrid->addWidget(CheckBox5, 1, 0);
  calGrid->addWidget(Edit1, 1, 1);
  calGrid->addWidget(BitBtn1, 1, 2);

  // "APC Registry"
  auto* registry = new QGroupBox("APC Registry");
  registry->setObjectName("GroupBoxRegistry");
  auto* regLayout = new QHBoxLayout(registry);
  regLayout->setContentsMargins(6, 4, 6, 4);
  ListBox1 = new QListWidget;
  ListBox1->setObjectName("ListBox1");
  // The list shows the names sorted, so a row number need not match the entry's index in registry_
  // and cannot be used as one.
  ListBox1->setSortingEnabled(true);
  ListBox1->setMinimumHeight(40);
  Button2 = new QPushButton("Refresh");
  Button2->setObjectName("Button2");
  regLayout->addWidget(ListBox1, 1);
  regLayout->addWidget(Button2, 0, Qt::AlignTop);

  // Image on the left, the three small groups on the right; calibration
  // frames and the registry share the bottom row.
  auto* right = new QVBoxLayout;
  right->setSpacing(2);
  right->addWidget(star);
  right->addWidget(aperture);
  right->addWidget(transformation);
  right->addStretch(1);
  // Column 0 (Image and Calibration) takes any extra width and row 0 any extra height, so the
  // right-hand column and the bottom row keep their size hints.
  auto* page = new QGridLayout(TabSheet1);
  page->setContentsMargins(2, 2, 2, 2);
  page->setSpacing(4);
  page->addWidget(image, 0, 0);
  page->addLayout(right, 0, 1);
  page->addWidget(calibration, 1, 0);
  page->addWidget(registry, 1, 1);
  page->setColumnStretch(0, 1);
  page->setColumnStretch(1, 0);
  page->setRowStretch(0, 1);

  // Events: change and exit as each setting asks (exit comes from the
  // window's focus-out filter).
  connect(Edit9, &QLineEdit::textChanged, this, &TObrelleForm::Edit9Change);
  connect(phEdit1, &QLineEdit::textChanged, this, &TObrelleForm::phEdit1Change);
  connect(Edit8, &QLineEdit::textChanged, this, &TObrelleForm::Edit8Change);
  connect(phEdit6, &QLineEdit::textChanged, this, &TObrelleForm::phEdit6Change);
  connect(phEdit4, &QLineEdit::textChanged, this, &TObrelleForm::phEdit4Change);
  connect(phEdit5, &QLineEdit::textChanged, this, &TObrelleForm::phEdit5Change);
  connect(phEdit8, &QLineEdit::textChanged, this, &TObrelleForm::phEdit8Change);
  connect(phEdit7, &QLineEdit::textChanged, this, &TObrelleForm::phEdit7Change);
  connect(Edit3, &QLineEdit::textChanged, this, &TObrelleForm::Edit3Change);
  connect(idEdit3, &QLineEdit::textChanged, this, &TObrelleForm::idEdit3Change);
  connect(idEdit2, &QLineEdit::textChanged, this, &TObrelleForm::idEdit2Change);
  connect(idEdit4, &QLineEdit::textChanged, this, &TObrelleForm::idEdit4Change);
  connect(phEdit11, &QLineEdit::textChanged, this, &TObrelleForm::phEdit11Change);
  connect(Edit11, &QLineEdit::textChanged, this, &TObrelleForm::Edit11Change);
  connect(Edit10, &QLineEdit::textChanged, this, &TObrelleForm::Edit10Change);
  connect(Edit12, &QLineEdit::textChanged, this, &TObrelleForm::Edit12Change);
  // clicked is emitted only on user action, not on setChecked, so setControlTextsFromSettings
  // ticking these boxes does not write the flags back.
  connect(CheckBox1, &QCheckBox::clicked, this, &TObrelleForm::CheckBox1Click);
  connect(CheckBox2, &QCheckBox::clicked, this, &TObrelleForm::CheckBox2Click);
  connect(CheckBox3, &QCheckBox::clicked, this, &TObrelleForm::CheckBox3Click);
  connect(CheckBox4, &QCheckBox::clicked, this, &TObrelleForm::CheckBox4Click);
  connect(CheckBox5, &QCheckBox::clicked, this, &TObrelleForm::CheckBox5Click);
  connect(CheckBox6, &QCheckBox::clicked, this, &TObrelleForm::CheckBox6Click);
  connect(BitBtn1, &QPushButton::clicked, this, &TObrelleForm::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TObrelleForm::BitBtn2Click);
  connect(flRadioBut1, &QRadioButton::clicked, this, &TObrelleForm::flRadioBut1Click);
  connect(flRadioBut2, &QRadioButton::clicked, this, &TObrelleForm::flRadioBut2Click);
  connect(RadioButton1, &QRadioButton::clicked, this, &TObrelleForm::RadioButton1Click);
  connect(RadioButton2, &QRadioButton::clicked, this, &TObrelleForm::RadioButton2Click);
  connect(Button2, &QPushButton::clicked, this, &TObrelleForm::Button2Click);
  return TabSheet1;
}

// Copies every settings record into the controls. Each setText emits textChanged, so the connected
// Change handlers at once parse the formatted text back into the same field. A field therefore
// ends up holding whatever its shown text parses back to.
void TObrelleForm::setControlTextsFromSettings() {
  Edit9->setText(OneDecimal(photometry_.fixedAperture));
  phEdit1->setText(OneDecimal(photometry_.apertureFactor));
  Edit8->setText(QString::number(photometry_.psfFitRadius));
  phEdit6->setText(OneDecimal(photometry_.detectionThreshold));
  phEdit2->setText(OneDecimal(photometry_.innerSkyRadius));
  phEdit3->setText(OneDecimal(photometry_.outerSkyRadius));
  phEdit4->setText(OneDecimal(photometry_.minFwhm));
  phEdit5->setText(OneDecimal(photometry_.maxFwhm));
  phEdit8->setText(OneDecimal(photometry_.expectedFwhm));
  phEdit7->setText(kestrune_ui::UserNumberText(photometry_.saturationLevel, 0));
  Edit3->setText(OneDecimal(identification_.pixelScale));
  idEdit3->setText(OneDecimal(identification_.rotationStep));
  idEdit2->setText(OneDecimal(identification_.rotationRange));
  idEdit4->setText(OneDecimal(identification_.calibrationBoxSize));
  phEdit11->setText(OneDecimal(identification_.crossIdRadius));
  Edit11->setText(QString::number(identification_.minCatalogStars));
  Edit10->setText(QString::number(identification_.minCommonStars));
  Edit12->setText(OneDecimal(identification_.maxError));

  // An integer flag shows as set only when it is exactly 1, with CheckBox2 the inverted exception.
  // A nameByImage other than 0 or 1 leaves neither name button checked.
  CheckBox1->setChecked(options_.flipX == 1);
  CheckBox2->setChecked(options_.flipY == 0);  // ticked means "no mirroring in y"
  flRadioBut1->setChecked(options_.nameByImage == 0);
  flRadioBut2->setChecked(options_.nameByImage == 1);
  CheckBox3->setChecked(options_.writeXyDat == 1);
  CheckBox4->setChecked(options_.convertToHjd == 1);
  // Goes through applyAutoAperture so the radio buttons, the enabled edit and
  // options_.autoAperture change together; any value other than 1 selects fixed and is stored back
  // as 0.
  applyAutoAperture(options_.autoAperture == 1);
  setExactApertureTexts();
}

// A text that does not convert leaves the setting as it was; the edit is
// marked (tinted, with the reason as its tool tip) instead of a message box,
// since "change" fires on every keystroke and an empty field while typing is
// normal.
void TObrelleForm::markNumber(QLineEdit* edit, bool ok) {
  // The dynamic property records the state on the widget itself, readable through
  // property("numberInvalid") independently of the style sheet.
  edit->setProperty("numberInvalid", !ok);
  if (ok) {
    // An empty style sheet and tool tip restore the edit's normal look once the text parses again.
    edit->setStyleSheet(QString());
    edit->setToolTip(QString());
  } else {
    edit->setStyleSheet("QLineEdit { background-color: #ffd6d6; }");
    // The tool tip quotes the text as it stood when it was rejected; it is rebuilt on every failed
    // read, so it follows the typing.
    edit->setToolTip("'" + edit->text() + "' is not a valid number; the previous value is kept.");
  }
}

// Converts the edit's text with CNumberText before parsing, then marks the edit by the result. The
// field is passed by reference, so the parse writes straight into the settings record.
bool TObrelleForm::readFloat(QLineEdit* edit, float& field) {
  const bool ok = kestrune::ParseFloatText(kestrune_ui::CNumberText(edit->text()), field);
  markNumber(edit, ok);
  return ok;
}

// Same as readFloat for a double field.
bool TObrelleForm::readDouble(QLineEdit* edit, double& field) {
  const bool ok = kestrune::ParseDoubleText(kestrune_ui::CNumberText(edit->text()), field);
  markNumber(edit, ok);
  return ok;
}

// Same as readFloat for an int32_t field; it serves the PSF fit radius and the two star counts.
bool TObrelleForm::readInt(QLineEdit* edit, int32_t& field) {
  const bool ok = kestrune::ParseIntText(kestrune_ui::CNumberText(edit->text()), field);
  markNumber(edit, ok);
  return ok;
}

// Change handlers read on every keystroke; Exit handlers read on focus-out through the window's
// event filter. Settings that have both are read again when the user leaves the edit.
void TObrelleForm::Edit9Change() { readFloat(Edit9, photometry_.fixedAperture); }
void TObrelleForm::Edit9Exit() { readFloat(phEdit1, photometry_.apertureFactor); }
void TObrelleForm::phEdit1Change() { readFloat(phEdit1, photometry_.apertureFactor); }
void TObrelleForm::phEdit1Exit() { readFloat(phEdit1, photometry_.apertureFactor); }
void TObrelleForm::Edit8Change() { readInt(Edit8, photometry_.psfFitRadius); }
void TObrelleForm::phEdit6Change() { readFloat(phEdit6, photometry_.detectionThreshold); }
void TObrelleForm::phEdit6Exit() { readFloat(phEdit6, photometry_.detectionThreshold); }
// The two background radii have no Change handler: the typed text reaches innerSkyRadius and
// outerSkyRadius only when the edit loses the focus.
void TObrelleForm::phEdit2Exit() { readFloat(phEdit2, photometry_.innerSkyRadius); }
void TObrelleForm::phEdit3Exit() { readFloat(phEdit3, photometry_.outerSkyRadius); }
void TObrelleForm::phEdit4Change() { readFloat(phEdit4, photometry_.minFwhm); }
void TObrelleForm::phEdit4Exit() { readFloat(phEdit4, photometry_.minFwhm); }
void TObrelleForm::phEdit5Change() { readFloat(phEdit5, photometry_.maxFwhm); }
void TObrelleForm::phEdit5Exit() { readFloat(phEdit5, photometry_.maxFwhm); }
void TObrelleForm::phEdit8Change() { readFloat(phEdit8, photometry_.expectedFwhm); }
void TObrelleForm::phEdit7Change() { readFloat(phEdit7, photometry_.saturationLevel); }
void TObrelleForm::phEdit7Exit() { readFloat(phEdit7, photometry_.saturationLevel); }
// pixelScale is the only setting here read with readDouble; every other real-valued setting is a
// float.
void TObrelleForm::Edit3Change() { readDouble(Edit3, identification_.pixelScale); }
void TObrelleForm::idEdit3Change() { readFloat(idEdit3, identification_.rotationStep); }
void TObrelleForm::idEdit3Exit() { readFloat(idEdit3, identification_.rotationStep); }
void TObrelleForm::idEdit2Change() { readFloat(idEdit2, identification_.rotationRange); }
void TObrelleForm::idEdit2Exit() { readFloat(idEdit2, identification_.rotationRange); }
void TObrelleForm::idEdit4Change() { readFloat(idEdit4, identification_.calibrationBoxSize); }
void TObrelleForm::idEdit4Exit() { readFloat(idEdit4, identification_.calibrationBoxSize); }
void TObrelleForm::phEdit11Change() { readFloat(phEdit11, identification_.crossIdRadius); }
void TObrelleForm::Edit11Change() { readInt(Edit11, identification_.minCatalogStars); }
void TObrelleForm::Edit10Change() { readInt(Edit10, identification_.minCommonStars); }
void TObrelleForm::Edit12Change() { readFloat(Edit12, identification_.maxError); }

// Flags go to options_ as integers 1 or 0 on each user click; CheckBox2 writes 0 when ticked,
// matching its inverted display in setControlTextsFromSettings.
void TObrelleForm::CheckBox1Click() { options_.flipX = CheckBox1->isChecked() ? 1 : 0; }
void TObrelleForm::CheckBox2Click() { options_.flipY = CheckBox2->isChecked() ? 0 : 1; }
void TObrelleForm::CheckBox3Click() { options_.writeXyDat = CheckBox3->isChecked() ? 1 : 0; }
void TObrelleForm::CheckBox4Click() { options_.convertToHjd = CheckBox4->isChecked() ? 1 : 0; }

// nameByImage 0 goes with the button labelled object-filter_MJD.pht and 1 with image-name.pht;
// both states are set by hand because the buttons are not auto-exclusive.
void TObrelleForm::flRadioBut1Click() {
  flRadioBut1->setChecked(true);
  flRadioBut2->setChecked(false);
  options_.nameByImage = 0;
}

void TObrelleForm::flRadioBut2Click() {
  flRadioBut2->setChecked(true);
  flRadioBut1->setChecked(false);
  options_.nameByImage = 1;
}

// Keeps the two aperture buttons, the two edits and the option in step. With autoOn true, phEdit1
// (the sigma factor) is enabled and Edit9 (fixed pixels) is disabled; with false it is the
// reverse.
void TObrelleForm::applyAutoAperture(bool autoOn) {
  RadioButton2->setChecked(autoOn);
  RadioButton1->setChecked(!autoOn);
  phEdit1->setEnabled(autoOn);
  Edit9->setEnabled(!autoOn);
  options_.autoAperture = autoOn ? 1 : 0;
}

// Clicking the mode already chosen re-applies it, which also re-checks the button the click had
// just unchecked.
void TObrelleForm::RadioButton1Click() { applyAutoAperture(false); }
void TObrelleForm::RadioButton2Click() { applyAutoAperture(true); }

// Shared by the dark-frame and flat-field check boxes. Ticking opens a file dialog; a chosen path
// is stored and enables the entry, its edit and its browse button. A cancelled dialog unticks the
// box and falls through to the unchecked branch, so the frame ends up disabled.
void TObrelleForm::calibrationCheckClicked(QCheckBox* box, QLineEdit* edit, QPushButton* browse,
                                           kestrune::CalibrationFrame& entry) {
  if (box->isChecked()) {
    // Ticking always asks for a file, even when entry.path still holds one from an earlier choice.
    const QString path = dialogs_->openFileName(this, "Open FITS", ".", kCalibrationFilter);
    if (!path.isEmpty()) {
      entry.path = path.toStdString();
      entry.enabled = 1;
      edit->setText(path);
      edit->setEnabled(true);
      browse->setEnabled(true);
      return;
    }
    // The click itself ticked the box; unticking it keeps the box and entry.enabled in agreement.
    box->setChecked(false);
  }
  // Unchecked (or the dialog cancelled): the path is kept but not used.
  edit->clear();
  edit->setEnabled(false);
  browse->setEnabled(false);
  entry.enabled = 0;
}

void TObrelleForm::calibrationBrowse(QLineEdit* edit, kestrune::CalibrationFrame& entry) {
  const QString path = dialogs_->openFileName(this, "Open FITS", ".", kCalibrationFilter);
  if (path.isEmpty()) return;
  entry.path = path.toStdString();
  edit->setText(path);
}

// The flat field pairs CheckBox5, Edit1 and BitBtn1; the dark frame pairs CheckBox6, Edit2 and
// BitBtn2. On screen the dark-frame row comes first.
void TObrelleForm::CheckBox5Click() { calibrationCheckClicked(CheckBox5, Edit1, BitBtn1, flatField_); }
void TObrelleForm::CheckBox6Click() { calibrationCheckClicked(CheckBox6, Edit2, BitBtn2, darkFrame_); }
void TObrelleForm::BitBtn1Click() { calibrationBrowse(Edit1, flatField_); }
void TObrelleForm::BitBtn2Click() { calibrationBrowse(Edit2, darkFrame_); }

// Rebuilds the list from the registry read from the APC folder; clearing first keeps a refresh
// from duplicating rows. Refresh cannot replace registry_ during a run, because
// setRunControlsEnabled disables its page while the worker holds a pointer to the vector.
void TObrelleForm::LoadApcRegistry() {
  ListBox1->clear();
  registry_ = kestrune::LoadApcRegistry(folders_.apcFolder);
  for (const kestrune::ApcRegistryEntry& entry : registry_) ListBox1->addItem(QString::fromStdString(entry.name));
}

void TObrelleForm::Button2Click() { LoadApcRegistry(); }
