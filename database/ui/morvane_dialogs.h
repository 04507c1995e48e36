// Every modal window the database program opens goes through this
// interface, so tests can answer message boxes, questions, file dialogs and
// modal forms without a modal loop.
#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace morvane {

class MorvaneDialogs {
 public:
  virtual ~MorvaneDialogs() = default;

  // A message box with an OK button.
  virtual void ShowMessage(QWidget* parent, const QString& caption, const QString& text) = 0;

  // A question with the buttons Yes and No; true for Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) = 0;

  // An open dialog for one file; empty when cancelled.
  virtual QString GetOpenFileName(QWidget* parent, const QString& title, const QString& folder,
                                  const QString& filter) = 0;

  // An open dialog allowing several files; empty list when cancelled.
  virtual QStringList GetOpenFileNames(QWidget* parent, const QString& title, const QString& folder,
                                       const QString& filter) = 0;

  // A save dialog; empty when cancelled. `selectedFilter` receives the
  // filter the user chose.
  virtual QString GetSaveFileName(QWidget* parent, const QString& title, const QString& folder,
                                  const QString& filter, QString* selectedFilter) = 0;

  // Runs a modal form (Options, About, Remove sporadic, AoV) and returns its
  // result code (QDialog::Accepted / QDialog::Rejected).
  virtual int ExecModal(QDialog& dialog) = 0;
};

// The real dialogs of the platform.
class QtMorvaneDialogs : public MorvaneDialogs {
 public:
  void ShowMessage(QWidget* parent, const QString& caption, const QString& text) override;
  bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) override;
  QString GetOpenFileName(QWidget* parent, const QString& title, const QString& folder,
                          const QString& filter) override;
  QStringList GetOpenFileNames(QWidget* parent, const QString& title, const QString& folder,
                               const QString& filter) override;
  QString GetSaveFileName(QWidget* parent, const QString& title, const QString& folder, const QString& filter,
                          QString* selectedFilter) override;
  int ExecModal(QDialog& dialog) override;
};

}  // namespace morvane
