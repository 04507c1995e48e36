// The buttons that close a small dialog, and the row they stand in, as every
// program's dialogs show them.
#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace tellwyn {

// How a button closes its dialog.
enum class ClosesWith { kAccept, kReject };

// A push button named `name` (the object name tests find it by) that closes
// `dialog` with accept() or reject() when clicked. Its parent is set when it
// is laid out.
inline QPushButton* NewClosingButton(QDialog* dialog, const char* name, const QString& caption,
                                     ClosesWith closes) {
  auto* button = new QPushButton(caption);
  button->setObjectName(name);
  QObject::connect(button, &QPushButton::clicked, dialog,
                   closes == ClosesWith::kAccept ? &QDialog::accept : &QDialog::reject);
  return button;
}

// The two buttons right-aligned, the accepting one first. The caller adds
// the returned layout to the dialog's own layout, which then owns it.
inline QHBoxLayout* ButtonRow(QPushButton* ok, QPushButton* cancel) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

}  // namespace tellwyn
