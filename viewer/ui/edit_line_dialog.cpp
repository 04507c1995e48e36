#include "viewer/ui/edit_line_dialog.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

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
  lineEdit_->setFont(font);
  lineEdit_->setMaxLength(80);

  applyButton_ = new QPushButton("Apply");
  applyButton_->setObjectName("Button1");
  applyButton_->setDefault(true);
  cancelButton_ = new QPushButton("Cancel");
  cancelButton_->setObjectName("Button2");
  connect(applyButton_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(applyButton_);
  buttons->addWidget(cancelButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lineEdit_);
  layout->addLayout(buttons);
}

QString EditLineDialog::Line() const { return lineEdit_->text(); }

void EditLineDialog::SetLine(const QString& text) { lineEdit_->setText(text); }

}  // namespace vantreel
