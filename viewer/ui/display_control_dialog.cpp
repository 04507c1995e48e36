/*
 * Builds the Display Control tool window: two edits for a minimum and a maximum pixel value, plus
 * Apply and Restore buttons. The owner fills the edits with ShowRange. Apply parses both edits and
 * passes the numbers to onApply. Restore only calls onRestore, so the owner decides how the range
 * is recomputed. Where a value does not parse, a message goes out through the shared ViewerDialogs
 * instead. The window's position is read from the settings store once, while it is built.
 */
#include "viewer/ui/display_control_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "viewer/core/display_mapping.h"
#include "viewer/ui/requesters.h"
#include "viewer/ui/settings_store.h"
#include "viewer/ui/viewer_dialogs.h"

namespace vantreel {

DisplayControlDialog::DisplayControlDialog(ViewerDialogs* dialogs, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), dialogs_(dialogs) {
  setObjectName("DisplayCtr");
  setWindowTitle("Display Control");

  minEdit_ = new QLineEdit;
  minEdit_->setObjectName("LabeledEdit1");
  maxEdit_ = new QLineEdit;
  maxEdit_->setObjectName("LabeledEdit2");
  applyButton_ = new QPushButton("Apply");
  applyButton_->setObjectName("BitBtn1");
  restoreButton_ = new QPushButton("Restore");
  restoreButton_->setObjectName("BitBtn2");

  auto* form = new QFormLayout;
  form->addRow("Min Pixel Value: ", minEdit_);
  form->addRow("Max Pixel Value: ", maxEdit_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(applyButton_);
  buttons->addWidget(restoreButton_);
  // Building the layout on this widget makes the edits and buttons, created without a parent, into
  // children of the window.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);

  connect(applyButton_, &QPushButton::clicked, this, &DisplayControlDialog::onApplyClicked);
  connect(restoreButton_, &QPushButton::clicked, this, &DisplayControlDialog::onRestoreClicked);
  RestorePosition();
}

void DisplayControlDialog::RestorePosition() {
  // The built-in defaults come first, so a missing or unreadable store still leaves the window at
  // a known place; a stored position then overrides them.
  ViewerSettings defaults;
  move(defaults.displayLeft, defaults.displayTop);
  if (const auto stored = ReadStoredSettings()) move(stored->displayLeft, stored->displayTop);
}

// The edits are written and read in the user's locale, so what is shown
// is always accepted back ("835,33" under a decimal-comma locale); a value
// typed with a point is accepted too.
void DisplayControlDialog::ShowRange(float displayMin, float displayMax) {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  minEdit_->setText(locale.toString(static_cast<double>(displayMin), 'f', 2));
  maxEdit_->setText(locale.toString(static_cast<double>(displayMax), 'f', 2));
}

void DisplayControlDialog::onApplyClicked() {
  const auto displayMin = ParseTypedNumber(minEdit_->text());
  const auto displayMax = ParseTypedNumber(maxEdit_->text());
  // Nothing is passed on unless both values parse.
  if (!displayMin || !displayMax) {
    // Names the first edit that failed: with "abc" as minimum and "5" as maximum the message
    // quotes 'abc'; with a valid minimum it quotes the maximum text.
    const QString bad = displayMin ? maxEdit_->text() : minEdit_->text();
    dialogs_->ShowMessage(this, "Error", "'" + bad + "' is not a valid floating point value");
    return;
  }
  // With no callback set the click does nothing; the two values are passed in the order typed,
  // without comparing them.
  if (onApply) onApply(static_cast<float>(*displayMin), static_cast<float>(*displayMax));
}

void DisplayControlDialog::onRestoreClicked() {
  if (onRestore) onRestore();
}

}  // namespace vantreel
