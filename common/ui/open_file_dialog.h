// The "Open" file dialog as the programs show it.
#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QStringList>

namespace tellwyn {

// The files chosen to open, the name filters shown without their patterns:
// `mode` QFileDialog::ExistingFile for one file, ExistingFiles for several.
// Empty when the dialog is cancelled.
inline QStringList ChooseFilesToOpen(QWidget* parent, const QString& title, const QString& folder,
                                     const QString& filter, QFileDialog::FileMode mode) {
  QFileDialog dialog(parent, title, folder, filter);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setFileMode(mode);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

}  // namespace tellwyn
