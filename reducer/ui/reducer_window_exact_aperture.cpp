// The exact aperture mode on the "Settings" page: a check box in the
// "Aperture photometry" group and the camera's gain and read noise, which
// only that mode's errors use (so their edits are enabled with it).
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "reducer/ui/reducer_window.h"

namespace kestrune {

// buildApertureGroup calls this with firstRow 4. The check box spans columns 0 to 3 of that row,
// and gain and read noise take the next two rows in columns 1 and 2. The edits start empty until
// setExactApertureTexts fills them.
void ReducerWindow::addExactApertureControls(QGridLayout* grid, int firstRow) {
  exactApertureCheckBox_ = new QCheckBox("exact aperture on the centroid");
  exactApertureCheckBox_->setObjectName("ExactApertureCheckBox");
  exactApertureCheckBox_->setToolTip(
      "Circular aperture on the fitted centre with exact pixel overlap, one radius per frame, "
      "errors from the CCD equation");
  gainEdit_ = addEdit("GainEdit", {});
  readNoiseEdit_ = addEdit("ReadNoiseEdit", {});
  grid->addWidget(exactApertureCheckBox_, firstRow, 0, 1, 4);
  grid->addWidget(new QLabel("Gain [e-/ADU]:"), firstRow + 1, 1);
  grid->addWidget(gainEdit_, firstRow + 1, 2);
  grid->addWidget(new QLabel("Read noise [e-]:"), firstRow + 2, 1);
  grid->addWidget(readNoiseEdit_, firstRow + 2, 2);
  // Using clicked rather than toggled means that setChecked in setExactApertureTexts does not
  // write options_ again.
  connect(exactApertureCheckBox_, &QCheckBox::clicked, this, &ReducerWindow::onExactApertureClicked);
  // textChanged also fires on the setText calls in setExactApertureTexts. Showing the values
  // therefore reads them back at one decimal place.
  connect(gainEdit_, &QLineEdit::textChanged, this, &ReducerWindow::onGainChanged);
  connect(readNoiseEdit_, &QLineEdit::textChanged, this, &ReducerWindow::onReadNoiseChanged);
}

void ReducerWindow::setExactApertureTexts() {
  gainEdit_->setText(QString::number(photometry_.gain, 'f', 1));
  readNoiseEdit_->setText(QString::number(photometry_.readNoise, 'f', 1));
  // Only the value 1 counts as on. The two edits are enabled exactly when the box is ticked,
  // because only that mode uses them.
  exactApertureCheckBox_->setChecked(options_.exactAperture == 1);
  gainEdit_->setEnabled(options_.exactAperture == 1);
  readNoiseEdit_->setEnabled(options_.exactAperture == 1);
}

void ReducerWindow::onExactApertureClicked() {
  options_.exactAperture = exactApertureCheckBox_->isChecked() ? 1 : 0;
  gainEdit_->setEnabled(options_.exactAperture == 1);
  readNoiseEdit_->setEnabled(options_.exactAperture == 1);
}

// These two edits are not in the numberEdits table, so readFloat handles them directly. Text that
// fails to parse only marks the edit.
void ReducerWindow::onGainChanged() { readFloat(gainEdit_, photometry_.gain); }
void ReducerWindow::onReadNoiseChanged() { readFloat(readNoiseEdit_, photometry_.readNoise); }

}  // namespace kestrune
