/*
 * QtReducerDialogs answers the reducer's file choices, messages and yes/no questions with Qt's own
 * dialogs. ReducerWindow builds one for itself when it is given no dialogs object. Most methods
 * forward straight to Qt's static helpers.
 */
#include "reducer/ui/reducer_dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace kestrune {

QStringList QtReducerDialogs::openFileNames(QWidget* parent, const QString& title, const QString& folder,
                                            const QString& filter) {
  return QFileDialog::getOpenFileNames(parent, title, folder, filter);
}

QString QtReducerDialogs::openFileName(QWidget* parent, const QString& title, const QString& folder,
                                       const QString& filter) {
  return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString QtReducerDialogs::saveFileName(QWidget* parent, const QString& title, const QString& folder,
                                       const QString& filter, const QString& defaultSuffix) {
  // A dialog object is used here rather than the static helper so that a default suffix can be set
  // on it.
  QFileDialog dialog(parent, title, folder, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(defaultSuffix);
  // Cancelling, or accepting with no file chosen, gives an empty string.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

void QtReducerDialogs::message(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox::information(parent, caption, text);
}

bool QtReducerDialogs::question(QWidget* parent, const QString& caption, const QString& text) {
  // No is the default button, so Enter declines, and only Yes returns true.
  return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

// exec blocks until the dialog closes; its result is ignored.
void QtReducerDialogs::runModal(QDialog* dialog) { dialog->exec(); }

}  // namespace kestrune
