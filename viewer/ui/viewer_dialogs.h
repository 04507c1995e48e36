// Every modal window the viewer opens goes through this interface, so tests
// can answer message boxes, file dialogs and modal forms without blocking.
#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace vantreel {

class ViewerDialogs {
 public:
  virtual ~ViewerDialogs() = default;

  // A message box with an OK button.
  virtual void ShowMessage(QWidget* parent, const QString& caption, const QString& text) = 0;

  // A question with Yes and No buttons; true for Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) = 0;

  // An open dialog allowing several files; empty list when cancelled.
  virtual QStringList GetOpenFileNames(QWidget* parent, const QString& title,
                                       const QString& folder, const QString& filter) = 0;

  // A save dialog; empty text when cancelled. `defaultSuffix` is appended
  // to a name typed without one.
  virtual QString GetSaveFileName(QWidget* parent, const QString& title, const QString& folder,
                                  const QString& filter, const QString& defaultSuffix) = 0;

  // Runs a modal form (the line editor, the About box) and returns its
  // result code (QDialog::Accepted / QDialog::Rejected).
  virtual int ExecModal(QDialog& dialog) = 0;
};

// A file-dialog filter "name (patterns)" matching the extensions in any
// mix of upper and lower case (each letter as a class such as [fF]); the
// real dialogs hide the patterns and show the name only.
QString CaseInsensitiveFilter(const QString& name, const QStringList& extensions);

// The real dialogs of the platform.
class QtViewerDialogs : public ViewerDialogs {
 public:
  void ShowMessage(QWidget* parent, const QString& caption, const QString& text) override;
  bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) override;
  QStringList GetOpenFileNames(QWidget* parent, const QString& title, const QString& folder,
                               const QString& filter) override;
  QString GetSaveFileName(QWidget* parent, const QString& title, const QString& folder,
                          const QString& filter, const QString& defaultSuffix) override;
  int ExecModal(QDialog& dialog) override;
};

}  // namespace vantreel
