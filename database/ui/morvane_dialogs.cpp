/*
 * Implements the dialog interface with the platform's real windows: each call runs a modal message
 * box, question or file dialog and reduces its outcome to the plain values the interface promises,
 * such as an empty string or list on cancel.
 */
#include "database/ui/morvane_dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

#include "common/ui/open_file_dialog.h"

namespace morvane {

void QtMorvaneDialogs::ShowMessage(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox::information(parent, caption, text, QMessageBox::Ok);
}

bool QtMorvaneDialogs::AskYesNo(QWidget* parent, const QString& caption, const QString& text) {
  // No is the default button, so Enter answers No; any other outcome, including closing the box,
  // returns false.
  return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

QString QtMorvaneDialogs::GetOpenFileName(QWidget* parent, const QString& title, const QString& folder,
                                          const QString& filter) {
  const QStringList files = tellwyn::ChooseFilesToOpen(parent, title, folder, filter, QFileDialog::ExistingFile);
  // The shared chooser returns a list even in single-file mode, so only its first entry is used
  // and an empty list means cancelled.
  return files.isEmpty() ? QString() : files.first();
}

QStringList QtMorvaneDialogs::GetOpenFileNames(QWidget* parent, const QString& title, const QString& folder,
                                               const QString& filter) {
  return tellwyn::ChooseFilesToOpen(parent, title, folder, filter, QFileDialog::ExistingFiles);
}

QString QtMorvaneDialogs::GetSaveFileName(QWidget* parent, const QString& title, const QString& folder,
                                          const QString& filter, QString* selectedFilter) {
  QFileDialog dialog(parent, title, folder, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  // The filter is written only on acceptance, so on cancel the caller's string keeps its old
  // value.
  if (selectedFilter) *selectedFilter = dialog.selectedNameFilter();
  return dialog.selectedFiles().first();
}

int QtMorvaneDialogs::ExecModal(QDialog& dialog) { return dialog.exec(); }

}  // namespace morvane
