/*
 * Implements ViewerDialogs with the platform's Qt dialogs and builds the case-insensitive file
 * filters that the viewer passes to them.
 */
#include "viewer/ui/viewer_dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

#include "common/ui/open_file_dialog.h"

namespace vantreel {

QString CaseInsensitiveFilter(const QString& name, const QStringList& extensions) {
  QStringList patterns;
  for (const QString& extension : extensions) {
    QString pattern = "*.";
    for (const QChar c : extension) {
      // Letters become a two-case bracket class and other characters are copied, so "z2" gives
      // "*.[zZ]2". The name "FITS files" with {"fit", "fts"} gives "FITS files (*.[fF][iI][tT]
      // *.[fF][tT][sS])".
      pattern += c.isLetter() ? QString("[%1%2]").arg(c.toLower(), c.toUpper()) : QString(c);
    }
    patterns << pattern;
  }
  return name + " (" + patterns.join(' ') + ")";
}

void QtViewerDialogs::ShowMessage(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox::information(parent, caption, text, QMessageBox::Ok);
}

bool QtViewerDialogs::AskYesNo(QWidget* parent, const QString& caption, const QString& text) {
  // No is the default button, and only an answer of Yes returns true, so closing the box any other
  // way counts as No.
  return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

QStringList QtViewerDialogs::GetOpenFileNames(QWidget* parent, const QString& title,
                                              const QString& folder, const QString& filter) {
  // ExistingFiles lets the user pick several files, each of which must already exist.
  return tellwyn::ChooseFilesToOpen(parent, title, folder, filter, QFileDialog::ExistingFiles);
}

QString QtViewerDialogs::GetSaveFileName(QWidget* parent, const QString& title,
                                         const QString& folder, const QString& filter,
                                         const QString& defaultSuffix) {
  QFileDialog dialog(parent, title, folder, filter);
  // The filter's patterns are hidden so the bracket classes never show; only the filter name
  // appears.
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(defaultSuffix);
  // Cancelling, or accepting with nothing selected, returns an empty string.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

int QtViewerDialogs::ExecModal(QDialog& dialog) { return dialog.exec(); }

}  // namespace vantreel
