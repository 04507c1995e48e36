// Every modal dialog and message box of the window goes through this
// interface, so the tests can answer them without a modal loop.
#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

class ObrelleDialogs {
 public:
  virtual ~ObrelleDialogs() = default;
  // Open dialog allowing several files; empty list on Cancel.
  virtual QStringList openFileNames(QWidget* parent, const QString& title, const QString& folder,
                                    const QString& filter) = 0;
  // Open dialog for one file; empty on Cancel.
  virtual QString openFileName(QWidget* parent, const QString& title, const QString& folder,
                               const QString& filter) = 0;
  // Save dialog; `defaultSuffix` is appended when the user types none. Empty on Cancel.
  virtual QString saveFileName(QWidget* parent, const QString& title, const QString& folder,
                               const QString& filter, const QString& defaultSuffix) = 0;
  // A message box with an OK button.
  virtual void message(QWidget* parent, const QString& caption, const QString& text) = 0;
  // A question with Yes and No (the default); true for Yes.
  virtual bool question(QWidget* parent, const QString& caption, const QString& text) = 0;
  // Shows a dialog modally (the About box).
  virtual void runModal(QDialog* dialog) = 0;
};

// The real dialogs: QFileDialog, QMessageBox, QDialog::exec.
class QtObrelleDialogs : public ObrelleDialogs {
 public:
  QStringList openFileNames(QWidget* parent, const QString& title, const QString& folder,
                            const QString& filter) override;
  QString openFileName(QWidget* parent, const QString& title, const QString& folder,
                       const QString& filter) override;
  QString saveFileName(QWidget* parent, const QString& title, const QString& folder, const QString& filter,
                       const QString& defaultSuffix) override;
  void message(QWidget* parent, const QString& caption, const QString& text) override;
  bool question(QWidget* parent, const QString& caption, const QString& text) override;
  void runModal(QDialog* dialog) override;
};
