#include "edit_line_dialog.h"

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

  Edit1 = new QLineEdit;
  Edit1->setObjectName("Edit1");
  QFont font("Courier New");
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(12);
  Edit1->setFont(font);
  Edit1->setMaxLength(80);

  Button1 = new QPushButton("Apply");
  Button1->setObjectName("Button1");
  Button1->setDefault(true);
  Button2 = new QPushButton("Cancel");
  Button2->setObjectName("Button2");
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Edit1);
  layout->addLayout(buttons);
}

}  // namespace vantreel
