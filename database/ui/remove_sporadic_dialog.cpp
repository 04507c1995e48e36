/*
 * Builds the confirmation for removing rarely seen stars: a raised panel with the question split
 * around a threshold edit, then Remove (accept) and Cancel (reject). The dialog neither converts
 * nor checks the threshold. MinObservationsText returns the raw text, which may be empty because
 * the validator accepts an empty text.
 */
#include "database/ui/remove_sporadic_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "database/ui/dialog_parts.h"

namespace morvane {

RemoveSporadicDialog::RemoveSporadicDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("RemSporForm");
  setWindowTitle("Message");
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* panel = new QFrame;
  panel->setObjectName("Panel1");
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Raised);
  auto* first = new QLabel("Do you really want to remove all stars (sporadic objects) which were observed less than:");
  first->setWordWrap(true);
  minObservationsEdit_ = new QLineEdit("2");
  minObservationsEdit_->setObjectName("RSEdit1");
  minObservationsEdit_->setMaximumWidth(60);
  // Digits only, with no sign or decimal separator, since the threshold is a count of
  // observations.
  SetNumberKeys(minObservationsEdit_, NumberKeys::Digits);
  auto* second = new QLabel("times? There is no undo function and the data will be lost.");
  second->setWordWrap(true);
  auto* texts = new QVBoxLayout(panel);
  texts->addWidget(first);
  texts->addWidget(minObservationsEdit_, 0, Qt::AlignHCenter);
  texts->addWidget(second);

  removeButton_ = tellwyn::NewClosingButton(this, "RemoveButton", "Remove", tellwyn::ClosesWith::kAccept);
  cancelButton_ = tellwyn::NewClosingButton(this, "CancelButton", "Cancel", tellwyn::ClosesWith::kReject);
  cancelButton_->setDefault(true);  // removing loses data: not the default
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel);
  layout->addLayout(ButtonRow(removeButton_, cancelButton_));
  setFixedWidth(340);
}

// The text is read after the dialog closes. The same object is reused, so the last threshold typed
// is offered next time.
QString RemoveSporadicDialog::MinObservationsText() const { return minObservationsEdit_->text(); }

}  // namespace morvane
