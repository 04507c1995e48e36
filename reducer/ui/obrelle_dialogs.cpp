/*
 * Forwards each ObrelleDialogs call to the matching Qt file dialog or message box, and each call
 * blocks in a modal loop until the user answers.
 */
#include "obrelle_dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

QStringList QtObrelleDialogs::openFileNames(QWidget* parent, const QString& title, const QString& folder,
                                            const QString& filter) {
  return QFileDialog::getOpenFileNames(parent, title, folder, filter);
}

QString QtObrelleDialogs::openFileName(QWidget* parent, const QString& title, const QString& folder,
                                       const QString& filter) {
  return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString QtObrelleDialogs::saveFileName(QWidget* parent, const QString& title, const QString& folder,
                                       const QString& filter, const QString& defaultSuffix) {
  // The dialog is built as an object rather than through a static helper, so the default suffix
  // can be set before it is shown.
  QFileDialog dialog(parent, title, folder, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(defaultSuffix);
  // Cancel, or an accept with no selection, gives an empty string.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

void QtObrelleDialogs::message(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox::information(parent, caption, text);
}

bool QtObrelleDialogs::question(QWidget* parent, const QString& caption, const QString& text) {
  // No is the default button, so Enter answers No; only Yes yields true.
  return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

void QtObrelleDialogs::runModal(QDialog* dialog) { dialog->exec(); }
