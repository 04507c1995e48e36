// The row of a small dialog's accepting and cancelling button, as every
// program's dialogs show it.
#pragma once

#include <QHBoxLayout>
#include <QPushButton>

namespace tellwyn {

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
