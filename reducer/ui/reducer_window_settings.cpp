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

#include <type_traits>
#include <variant>

#include "reducer/reduction/apc_registry.h"
#include "reducer/ui/compact_layouts.h"
#include "reducer/ui/reducer_dialogs.h"
#include "reducer/ui/reducer_window.h"
#include "reducer/run/setting_values.h"
#include "reducer/ui/user_numbers.h"

namespace kestrune {

namespace {

// The filter lists both cases of each FITS extension and adds an "All files" entry for any other
// name.
const char* kCalibrationFilter = "FITS files (*.FTS *.fts *.FIT *.fit *.FITS *.fits);;All files (*)";

}  // namespace

// Every number edit, including gain and read noise, is built here without a parent and capped at
// 60 px. It becomes owned by Qt once a layout places it.
QLineEdit* ReducerWindow::addEdit(const char* name, const QString& text) {
  auto* edit = new QLineEdit(text);
  edit->setObjectName(name);
  edit->setMaximumWidth(60);
  return edit;
}

// "Image" group.
QGroupBox* ReducerWindow::buildImageGroup() {
  // The number edits placed in this group must already exist, so createNumberEdits has to run
  // before this method, as buildSettingsPage ensures.
  auto* image = new QGroupBox("Image");
  image->setObjectName("GroupBoxImage");
  auto* imageForm = CompactForm(image);
  nameByObjectRadio_ = new QRadioButton("object-filter_MJD.pht");
  nameByObjectRadio_->setObjectName("flRadioBut1");
  nameByImageRadio_ = new QRadioButton("image-name.pht");
  nameByImageRadio_->setObjectName("flRadioBut2");
  // With auto-exclusivity off, clicking the radio that is already checked unchecks it. That is why
  // onNameByObjectClicked and onNameByImageClicked set both buttons explicitly.
  nameByObjectRadio_->setAutoExclusive(false);
  nameByImageRadio_->setAutoExclusive(false);
  auto* nameBox = new QVBoxLayout;
  nameBox->setSpacing(0);
  nameBox->addWidget(nameByObjectRadio_);
  nameBox->addWidget(nameByImageRadio_);
  imageForm->addRow("Output file name:", nameBox);
  flipXCheckBox_ = new QCheckBox("horizontal (X axis)");
  flipXCheckBox_->setObjectName("CheckBox1");
  flipYCheckBox_ = new QCheckBox("vertical (Y axis)");
  flipYCheckBox_->setObjectName("CheckBox2");
  auto* flipBox = new QVBoxLayout;
  flipBox->setSpacing(0);
  flipBox->addWidget(flipXCheckBox_);
  flipBox->addWidget(flipYCheckBox_);
  imageForm->addRow("Flip image(s):", flipBox);
  // These rows reuse edits created from the numberEdits table. The table sets their object names,
  // and this method does not.
  imageForm->addRow("Star detection threshold:", detectionThresholdEdit_);
  imageForm->addRow("Saturation level:", saturationLevelEdit_);
  imageForm->addRow("Pixel scale [arcsec/pixel]:", pixelScaleEdit_);
  imageForm->addRow("Rotation step [deg]:", rotationStepEdit_);
  imageForm->addRow("Rotation range +/- [deg]:", rotationRangeEdit_);
  imageForm->addRow("Astrometry calibration box size:", calibrationBoxSizeEdit_);
  imageForm->addRow("Cross-identification radius:", crossIdRadiusEdit_);
  writeXyDatCheckBox_ = new QCheckBox("Write XY stars' positions to DAT file(s)");
  writeXyDatCheckBox_->setObjectName("CheckBox3");
  hjdCheckBox_ = new QCheckBox("Convert JD to HJD for central coordinates");
  hjdCheckBox_->setObjectName("CheckBox4");
  imageForm->addRow(writeXyDatCheckBox_);
  imageForm->addRow(hjdCheckBox_);
  return image;
}

// "Star characteristics" group.
QGroupBox* ReducerWindow::buildStarGroup() {
  auto* star = new QGroupBox("Star characteristics");
  star->setObjectName("GroupBoxStar");
  auto* starForm = CompactForm(star);
  starForm->addRow("Min FWHM:", minFwhmEdit_);
  starForm->addRow("Max FWHM:", maxFwhmEdit_);
  starForm->addRow("Expected FWHM:", expectedFwhmEdit_);
  starForm->addRow("PSF fit radius:", psfFitRadiusEdit_);
  return star;
}

// "Aperture photometry" group.
QGroupBox* ReducerWindow::buildApertureGroup() {
  auto* aperture = new QGroupBox("Aperture photometry");
  aperture->setObjectName("GroupBoxAperture");
  auto* apGrid = CompactGrid(aperture);
  fixedApertureRadio_ = new QRadioButton("fixed");
  fixedApertureRadio_->setObjectName("RadioButton1");
  autoApertureRadio_ = new QRadioButton("auto");
  autoApertureRadio_->setObjectName("RadioButton2");
  // These two radios are also non-exclusive. applyAutoAperture sets both of them on every click.
  fixedApertureRadio_->setAutoExclusive(false);
  autoApertureRadio_->setAutoExclusive(false);
  apGrid->addWidget(new QLabel("Aperture size:"), 0, 0);
  apGrid->addWidget(fixedApertureRadio_, 0, 1);
  apGrid->addWidget(fixedApertureEdit_, 0, 2);
  apGrid->addWidget(new QLabel("pixels"), 0, 3);
  apGrid->addWidget(autoApertureRadio_, 1, 1);
  apGrid->addWidget(apertureFactorEdit_, 1, 2);
  apGrid->addWidget(new QLabel("x sigma"), 1, 3);
  apGrid->addWidget(new QLabel("Background:"), 2, 0);
  apGrid->addWidget(new QLabel("Inner radius:"), 2, 1);
  apGrid->addWidget(innerSkyRadiusEdit_, 2, 2);
  apGrid->addWidget(new QLabel("Outer radius:"), 3, 1);
  apGrid->addWidget(outerSkyRadiusEdit_, 3, 2);
  // The exact-aperture controls start at row 4, below the two sky-radius rows 2 and 3.
  addExactApertureControls(apGrid, 4);
  return aperture;
}

// "Transformation" group.
QGroupBox* ReducerWindow::buildTransformationGroup() {
  auto* transformation = new QGroupBox("Transformation");
  transformation->setObjectName("GroupBoxTransformation");
  auto* trForm = CompactForm(transformation);
  trForm->addRow("Min catalog stars:", minCatalogStarsEdit_);
  trForm->addRow("Min common stars:", minCommonStarsEdit_);
  trForm->addRow("Max error [pixel]:", maxErrorEdit_);
  return transformation;
}

// "Calibration frames" group.
QGroupBox* ReducerWindow::buildCalibrationGroup() {
  auto* calibration = new QGroupBox("Calibration frames");
  calibration->setObjectName("GroupBoxCalibration");
  auto* calGrid = CompactGrid(calibration);
  darkFrameCheckBox_ = new QCheckBox("Dark Frame");
  darkFrameCheckBox_->setObjectName("CheckBox6");
  darkFrameEdit_ = new QLineEdit;
  darkFrameEdit_->setObjectName("Edit2");
  // The path edits are read-only, so a path can only enter them through the file dialogs in
  // calibrationCheckClicked and calibrationBrowse.
  darkFrameEdit_->setReadOnly(true);
  darkFrameBrowseButton_ = new QPushButton("...");
  darkFrameBrowseButton_->setObjectName("BitBtn2");
  darkFrameBrowseButton_->setMaximumWidth(30);
  flatFieldCheckBox_ = new QCheckBox("Flat Field");
  flatFieldCheckBox_->setObjectName("CheckBox5");
  flatFieldEdit_ = new QLineEdit;
  flatFieldEdit_->setObjectName("Edit1");
  flatFieldEdit_->setReadOnly(true);
  flatFieldBrowseButton_ = new QPushButton("...");
  flatFieldBrowseButton_->setObjectName("BitBtn1");
  flatFieldBrowseButton_->setMaximumWidth(30);
  calGrid->addWidget(darkFrameCheckBox_, 0, 0);
  calGrid->addWidget(darkFrameEdit_, 0, 1);
  calGrid->addWidget(darkFrameBrowseButton_, 0, 2);
  calGrid->addWidget(flatFieldCheckBox_, 1, 0);
  calGrid->addWidget(flatFieldEdit_, 1, 1);
  calGrid->addWidget(flatFieldBrowseButton_, 1, 2);
  return calibration;
}

// "APC Registry" group.
QGroupBox* ReducerWindow::buildRegistryGroup() {
  auto* registry = new QGroupBox("APC Registry");
  registry->setObjectName("GroupBoxRegistry");
  auto* regLayout = new QHBoxLayout(registry);
  regLayout->setContentsMargins(6, 4, 6, 4);
  apcRegistryList_ = new QListWidget;
  apcRegistryList_->setObjectName("ListBox1");
  // Because sorting is on, the list shows names in alphabetical order whatever order
  // LoadApcRegistry returns. A row in the list need not match the index of the same entry in
  // registry_.
  apcRegistryList_->setSortingEnabled(true);
  apcRegistryList_->setMinimumHeight(40);
  refreshRegistryButton_ = new QPushButton("Refresh");
  refreshRegistryButton_->setObjectName("Button2");
  regLayout->addWidget(apcRegistryList_, 1);
  regLayout->addWidget(refreshRegistryButton_, 0, Qt::AlignTop);
  return registry;
}

QWidget* ReducerWindow::buildSettingsPage() {
  settingsPage_ = new QWidget;
  settingsPage_->setObjectName("TabSheet1");

  // The order matters. The edits must exist before the groups place them, and
  // connectSettingsControls runs last, once every widget it connects exists. No values are shown
  // here; setControlTextsFromSettings does that.
  createNumberEdits();

  QGroupBox* image = buildImageGroup();
  QGroupBox* star = buildStarGroup();
  QGroupBox* aperture = buildApertureGroup();
  QGroupBox* transformation = buildTransformationGroup();
  QGroupBox* calibration = buildCalibrationGroup();
  QGroupBox* registry = buildRegistryGroup();

  // Image on the left, the three small groups on the right; calibration
  // frames and the registry share the bottom row.
  auto* right = new QVBoxLayout;
  right->setSpacing(2);
  right->addWidget(star);
  right->addWidget(aperture);
  right->addWidget(transformation);
  right->addStretch(1);
  // The page is a 2 x 2 grid. Column 0 and row 0 take the spare space, so the right-hand column
  // and the bottom row stay at their natural size.
  auto* page = new QGridLayout(settingsPage_);
  page->setContentsMargins(2, 2, 2, 2);
  page->setSpacing(4);
  page->addWidget(image, 0, 0);
  page->addLayout(right, 0, 1);
  page->addWidget(calibration, 1, 0);
  page->addWidget(registry, 1, 1);
  page->setColumnStretch(0, 1);
  page->setColumnStretch(1, 0);
  page->setRowStretch(0, 1);

  connectSettingsControls();
  return settingsPage_;
}

// Events: change and exit as each setting asks (exit comes from the
// window's focus-out filter).
void ReducerWindow::connectSettingsControls() {
  connectNumberEdits();
  connect(flipXCheckBox_, &QCheckBox::clicked, this, &ReducerWindow::onFlipXClicked);
  connect(flipYCheckBox_, &QCheckBox::clicked, this, &ReducerWindow::onFlipYClicked);
  connect(writeXyDatCheckBox_, &QCheckBox::clicked, this, &ReducerWindow::onWriteXyDatClicked);
  connect(hjdCheckBox_, &QCheckBox::clicked, this, &ReducerWindow::onHjdClicked);
  connect(flatFieldCheckBox_, &QCheckBox::clicked, this, &ReducerWindow::onFlatFieldClicked);
  connect(darkFrameCheckBox_, &QCheckBox::clicked, this, &ReducerWindow::onDarkFrameClicked);
  connect(flatFieldBrowseButton_, &QPushButton::clicked, this, &ReducerWindow::onFlatFieldBrowseClicked);
  connect(darkFrameBrowseButton_, &QPushButton::clicked, this, &ReducerWindow::onDarkFrameBrowseClicked);
  connect(nameByObjectRadio_, &QRadioButton::clicked, this, &ReducerWindow::onNameByObjectClicked);
  connect(nameByImageRadio_, &QRadioButton::clicked, this, &ReducerWindow::onNameByImageClicked);
  connect(fixedApertureRadio_, &QRadioButton::clicked, this, &ReducerWindow::onFixedApertureClicked);
  connect(autoApertureRadio_, &QRadioButton::clicked, this, &ReducerWindow::onAutoApertureClicked);
  connect(refreshRegistryButton_, &QPushButton::clicked, this, &ReducerWindow::onRefreshRegistryClicked);
}

void ReducerWindow::setControlTextsFromSettings() {
  // setText on an edit that is read on change fires textChanged. If connectNumberEdits has already
  // run, showing a value therefore parses it back into the setting.
  showNumberEdits();

  flipXCheckBox_->setChecked(options_.flipX == 1);
  flipYCheckBox_->setChecked(options_.flipY == 0);  // ticked means "no mirroring in y"
  // A value other than 0 or 1 leaves both radios unchecked.
  nameByObjectRadio_->setChecked(options_.nameByImage == 0);
  nameByImageRadio_->setChecked(options_.nameByImage == 1);
  writeXyDatCheckBox_->setChecked(options_.writeXyDat == 1);
  hjdCheckBox_->setChecked(options_.convertToHjd == 1);
  // applyAutoAperture also writes options_.autoAperture, which here only stores the same 0 or 1
  // again.
  applyAutoAperture(options_.autoAperture == 1);
  setExactApertureTexts();
}

// The table is built once, as a function-local static. Each entry holds an object name, a pointer
// to the edit member, a lambda that returns a pointer to the setting as an int32_t, float or
// double variant, the number of decimals to show, and whether the edit is read on every change.
std::span<const ReducerWindow::NumberEdit> ReducerWindow::numberEdits() {
  using W = ReducerWindow;
  // In the order the edits are made and shown.
  static const NumberEdit kEdits[] = {
      {"Edit9", &W::fixedApertureEdit_, [](W& w) -> NumberEdit::Field { return &w.photometry_.fixedAperture; }, 1,
       true, &W::apertureFactorEdit_},
      {"phEdit1", &W::apertureFactorEdit_,
       [](W& w) -> NumberEdit::Field { return &w.photometry_.apertureFactor; }, 1, true, &W::apertureFactorEdit_},
      {"Edit8", &W::psfFitRadiusEdit_, [](W& w) -> NumberEdit::Field { return &w.photometry_.psfFitRadius; }, 0,
       true, nullptr},
      {"phEdit6", &W::detectionThresholdEdit_,
       [](W& w) -> NumberEdit::Field { return &w.photometry_.detectionThreshold; }, 1, true,
       &W::detectionThresholdEdit_},
      {"phEdit2", &W::innerSkyRadiusEdit_,
       [](W& w) -> NumberEdit::Field { return &w.photometry_.innerSkyRadius; }, 1, false, &W::innerSkyRadiusEdit_},
      {"phEdit3", &W::outerSkyRadiusEdit_,
       [](W& w) -> NumberEdit::Field { return &w.photometry_.outerSkyRadius; }, 1, false, &W::outerSkyRadiusEdit_},
      {"phEdit4", &W::minFwhmEdit_, [](W& w) -> NumberEdit::Field { return &w.photometry_.minFwhm; }, 1, true,
       &W::minFwhmEdit_},
      {"phEdit5", &W::maxFwhmEdit_, [](W& w) -> NumberEdit::Field { return &w.photometry_.maxFwhm; }, 1, true,
       &W::maxFwhmEdit_},
      {"phEdit8", &W::expectedFwhmEdit_, [](W& w) -> NumberEdit::Field { return &w.photometry_.expectedFwhm; }, 1,
       true, nullptr},
      {"phEdit7", &W::saturationLevelEdit_,
       [](W& w) -> NumberEdit::Field { return &w.photometry_.saturationLevel; }, 0, true, &W::saturationLevelEdit_},
      {"Edit3", &W::pixelScaleEdit_, [](W& w) -> NumberEdit::Field { return &w.identification_.pixelScale; }, 1,
       true, nullptr},
      {"idEdit3", &W::rotationStepEdit_,
       [](W& w) -> NumberEdit::Field { return &w.identification_.rotationStep; }, 1, true, &W::rotationStepEdit_},
      {"idEdit2", &W::rotationRangeEdit_,
       [](W& w) -> NumberEdit::Field { return &w.identification_.rotationRange; }, 1, true, &W::rotationRangeEdit_},
      {"idEdit4", &W::calibrationBoxSizeEdit_,
       [](W& w) -> NumberEdit::Field { return &w.identification_.calibrationBoxSize; }, 1, true,
       &W::calibrationBoxSizeEdit_},
      {"phEdit11", &W::crossIdRadiusEdit_,
       [](W& w) -> NumberEdit::Field { return &w.identification_.crossIdRadius; }, 1, true, nullptr},
      {"Edit11", &W::minCatalogStarsEdit_,
       [](W& w) -> NumberEdit::Field { return &w.identification_.minCatalogStars; }, 0, true, nullptr},
      {"Edit10", &W::minCommonStarsEdit_,
       [](W& w) -> NumberEdit::Field { return &w.identification_.minCommonStars; }, 0, true, nullptr},
      {"Edit12", &W::maxErrorEdit_, [](W& w) -> NumberEdit::Field { return &w.identification_.maxError; }, 1, true,
       nullptr},
  };
  // The span points into the static array, so it stays valid for the life of the program.
  return kEdits;
}

void ReducerWindow::createNumberEdits() {
  // The table is walked in its own order, and the new edit is stored into the member through the
  // pointer to member.
  for (const NumberEdit& entry : numberEdits()) this->*entry.edit = addEdit(entry.objectName, {});
}

// Change events read at once; exit events come from the window's focus-out
// filter.
void ReducerWindow::connectNumberEdits() {
  for (const NumberEdit& entry : numberEdits()) {
    // Entries read only on exit, the inner and outer sky radius, get no textChanged connection.
    if (!entry.readOnChange) continue;
    QLineEdit* edit = this->*entry.edit;
    // The lambda captures the edit pointer, so readNumberEdit can find the matching table entry
    // again.
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { readNumberEdit(edit); });
  }
}

void ReducerWindow::showNumberEdits() {
  for (const NumberEdit& entry : numberEdits()) {
    QLineEdit* edit = this->*entry.edit;
    std::visit(
        [&](auto* field) {
          // The branch is chosen at compile time. An int32_t setting is shown as a plain integer,
          // while a float or double goes through UserNumberText with the entry's decimals, for
          // example 1 decimal for the pixel scale and 0 for the saturation level.
          if constexpr (std::is_same_v<decltype(field), int32_t*>)
            edit->setText(QString::number(*field));
          else
            edit->setText(kestrune_ui::UserNumberText(*field, entry.decimals));
        },
        entry.field(*this));
  }
}

bool ReducerWindow::readNumberEdit(QLineEdit* edit) {
  // This is a linear search by edit pointer. An edit that is not in the table, such as gainEdit_,
  // returns false and is not marked.
  for (const NumberEdit& entry : numberEdits()) {
    if (this->*entry.edit != edit) continue;
    return std::visit(
        [&](auto* field) {
          using T = std::remove_pointer_t<decltype(field)>;
          const auto text = kestrune_ui::CNumberText(edit->text());
          bool ok = false;
          // The parser is picked from the setting's type, so the same table drives float, double
          // and int32_t settings.
          if constexpr (std::is_same_v<T, float>) ok = kestrune::ParseFloatText(text, *field);
          else if constexpr (std::is_same_v<T, double>) ok = kestrune::ParseDoubleText(text, *field);
          else ok = kestrune::ParseIntText(text, *field);
          markNumber(edit, ok);
          return ok;
        },
        entry.field(*this));
  }
  return false;
}

// A text that does not convert leaves the setting as it was; the edit is
// marked (tinted, with the reason as its tool tip) instead of a message box,
// since "change" fires on every keystroke and an empty field while typing is
// normal.
void ReducerWindow::markNumber(QLineEdit* edit, bool ok) {
  // The numberInvalid property carries the state for anything that queries the edit. Clearing the
  // style sheet with an empty string returns the edit to its inherited look.
  edit->setProperty("numberInvalid", !ok);
  if (ok) {
    edit->setStyleSheet(QString());
    edit->setToolTip(QString());
  } else {
    edit->setStyleSheet("QLineEdit { background-color: #ffd6d6; }");
    // The tool tip is cleared again when the text becomes valid, so a valid number edit carries no
    // tool tip at all.
    edit->setToolTip("'" + edit->text() + "' is not a valid number; the previous value is kept.");
  }
}

// This works like readNumberEdit but takes a float setting directly, for edits outside the table.
bool ReducerWindow::readFloat(QLineEdit* edit, float& field) {
  const bool ok = kestrune::ParseFloatText(kestrune_ui::CNumberText(edit->text()), field);
  markNumber(edit, ok);
  return ok;
}

void ReducerWindow::onFlipXClicked() { options_.flipX = flipXCheckBox_->isChecked() ? 1 : 0; }
// This is the inverse of the flipX handler. Ticking the box stores 0, to match the display in
// setControlTextsFromSettings.
void ReducerWindow::onFlipYClicked() { options_.flipY = flipYCheckBox_->isChecked() ? 0 : 1; }
void ReducerWindow::onWriteXyDatClicked() { options_.writeXyDat = writeXyDatCheckBox_->isChecked() ? 1 : 0; }
void ReducerWindow::onHjdClicked() { options_.convertToHjd = hjdCheckBox_->isChecked() ? 1 : 0; }

void ReducerWindow::onNameByObjectClicked() {
  // The clicked radio is re-checked because, without auto-exclusivity, a click on an already
  // checked radio unchecks it.
  nameByObjectRadio_->setChecked(true);
  nameByImageRadio_->setChecked(false);
  options_.nameByImage = 0;
}

void ReducerWindow::onNameByImageClicked() {
  nameByImageRadio_->setChecked(true);
  nameByObjectRadio_->setChecked(false);
  options_.nameByImage = 1;
}

// This is the one place that keeps the two radios, the two edits and the option consistent. For
// example, with autoOn true the factor edit is enabled and the fixed edit is disabled.
void ReducerWindow::applyAutoAperture(bool autoOn) {
  autoApertureRadio_->setChecked(autoOn);
  fixedApertureRadio_->setChecked(!autoOn);
  apertureFactorEdit_->setEnabled(autoOn);
  fixedApertureEdit_->setEnabled(!autoOn);
  options_.autoAperture = autoOn ? 1 : 0;
}

void ReducerWindow::onFixedApertureClicked() { applyAutoAperture(false); }
void ReducerWindow::onAutoApertureClicked() { applyAutoAperture(true); }

void ReducerWindow::calibrationCheckClicked(QCheckBox* box, QLineEdit* edit, QPushButton* browse,
                                            kestrune::CalibrationFrame& entry) {
  if (box->isChecked()) {
    // Ticking the box asks for a file at once, starting from the current working directory. A
    // chosen path is stored and the frame is enabled. A cancelled dialog unticks the box and falls
    // through to the disabled state below.
    const QString path = dialogs_->openFileName(this, "Open FITS", ".", kCalibrationFilter);
    if (!path.isEmpty()) {
      entry.path = path.toStdString();
      entry.enabled = 1;
      edit->setText(path);
      edit->setEnabled(true);
      browse->setEnabled(true);
      return;
    }
    box->setChecked(false);
  }
  // Unchecked (or the dialog cancelled): the path is kept but not used.
  edit->clear();
  // The edit and its browse button are disabled together. Only a new tick, followed by a
  // successful pick, enables them again.
  edit->setEnabled(false);
  browse->setEnabled(false);
  entry.enabled = 0;
}

void ReducerWindow::calibrationBrowse(QLineEdit* edit, kestrune::CalibrationFrame& entry) {
  // A new path replaces the old one but leaves entry.enabled untouched. A cancelled dialog keeps
  // the previous path.
  const QString path = dialogs_->openFileName(this, "Open FITS", ".", kCalibrationFilter);
  if (path.isEmpty()) return;
  entry.path = path.toStdString();
  edit->setText(path);
}

void ReducerWindow::onFlatFieldClicked() {
  calibrationCheckClicked(flatFieldCheckBox_, flatFieldEdit_, flatFieldBrowseButton_, flatField_);
}
void ReducerWindow::onDarkFrameClicked() {
  calibrationCheckClicked(darkFrameCheckBox_, darkFrameEdit_, darkFrameBrowseButton_, darkFrame_);
}
void ReducerWindow::onFlatFieldBrowseClicked() { calibrationBrowse(flatFieldEdit_, flatField_); }
void ReducerWindow::onDarkFrameBrowseClicked() { calibrationBrowse(darkFrameEdit_, darkFrame_); }

void ReducerWindow::reloadApcRegistry() {
  // The list is cleared first and registry_ is replaced whole, so entries from an earlier load
  // never remain. Both Refresh and Create APC lead here.
  apcRegistryList_->clear();
  registry_ = kestrune::LoadApcRegistry(folders_.apcFolder);
  for (const kestrune::ApcRegistryEntry& entry : registry_)
    apcRegistryList_->addItem(QString::fromStdString(entry.name));
}

void ReducerWindow::onRefreshRegistryClicked() { reloadApcRegistry(); }

}  // namespace kestrune
