/*
 * Builds a modal progress dialog with a text line, a 0..100 gauge and an optional Cancel button.
 * Cancel does not close the box: it disables itself and emits cancelRequested, so the owner must
 * stop its work and close the box. Because a click leaves the button disabled,
 * SetCancellable(true) must come before each cancellable run to make it usable again.
 */
#include "database/ui/progress_box.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace morvane {

ProgressBox::ProgressBox(QWidget* parent) : QDialog(parent) {
  setObjectName("Kom");
  setWindowTitle("Zzz...");
  // No border icons: a title bar only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setCursor(Qt::WaitCursor);
  textLabel_ = new QLabel;
  textLabel_->setObjectName("StaticText1");
  textLabel_->setMinimumWidth(360);
  gauge_ = new QProgressBar;
  gauge_->setObjectName("CGauge1");
  gauge_->setRange(0, 100);
  gauge_->setValue(0);
  gauge_->setTextVisible(true);
  gauge_->setStyleSheet(
      "QProgressBar { background: blue; color: white; border: 1px solid navy; text-align: center; }"
      "QProgressBar::chunk { background: navy; }");
  cancelButton_ = new QPushButton("Cancel");
  cancelButton_->setObjectName("CancelButton");
  // The button gets an arrow cursor so it looks clickable under the box's wait cursor.
  cancelButton_->setCursor(Qt::ArrowCursor);
  connect(cancelButton_, &QPushButton::clicked, this, [this] {
    cancelButton_->setEnabled(false);
    emit cancelRequested();
  });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(textLabel_);
  layout->addWidget(gauge_);
  layout->addWidget(cancelButton_, 0, Qt::AlignRight);
  setModal(true);
  SetCancellable(false);
}

void ProgressBox::SetCancellable(bool cancellable) {
  cancelButton_->setVisible(cancellable);
  cancelButton_->setEnabled(cancellable);
}

void ProgressBox::SetText(const QString& text) { textLabel_->setText(text); }

void ProgressBox::SetProgress(int percent) { gauge_->setValue(percent); }

// Escape and the close request are routed to the button, so they emit the same signal. The base
// reject is not called, so the box stays open. With the button hidden or already disabled, they do
// nothing.
void ProgressBox::reject() {
  if (cancelButton_->isVisible() && cancelButton_->isEnabled()) cancelButton_->click();
}

}  // namespace morvane
