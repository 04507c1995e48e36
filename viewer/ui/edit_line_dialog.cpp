/*
 * Builds the modal line editor used to change one header card. Callers load the card with SetLine,
 * run the dialog, and read the result back with Line once it was accepted. The Apply and Cancel
 * buttons come from the shared button-row helpers, and they close the dialog with accept and
 * reject respectively.
 */
#include "viewer/ui/edit_line_dialog.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ui/button_row.h"

namespace vantreel {

EditLineDialog::EditLineDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("EditLineForm");
  setWindowTitle("Edit current line (max 80 characters):");
  resize(607, 83);

  lineEdit_ = new QLineEdit;
  lineEdit_->setObjectName("Edit1");
  QFont font("Courier New");
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(12);
  // A fixed-width typewriter face, so the columns of an 80-character card line up as they are
  // typed.
  lineEdit_->setFont(font);
  // QLineEdit also cuts text passed to setText at 80 characters, so a longer card given to SetLine
  // comes back shortened.
  lineEdit_->setMaxLength(80);

  applyButton_ = tellwyn::NewClosingButton(this, "Button1", "Apply", tellwyn::ClosesWith::kAccept);
  // As the default button, Apply is pressed by Enter in the edit.
  applyButton_->setDefault(true);
  cancelButton_ = tellwyn::NewClosingButton(this, "Button2", "Cancel", tellwyn::ClosesWith::kReject);
  QHBoxLayout* buttons = tellwyn::ButtonRow(applyButton_, cancelButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lineEdit_);
  layout->addLayout(buttons);
}

QString EditLineDialog::Line() const { return lineEdit_->text(); }

void EditLineDialog::SetLine(const QString& text) { lineEdit_->setText(text); }

}  // namespace vantreel
