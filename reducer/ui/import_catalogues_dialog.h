// "Import catalogues": picks the published Tycho-2 files and the GCVS 5.1
// file, and builds the reducer's CATALOGS/tycho2.cat and gcvs.cat from them
// on a worker thread, with a progress bar and the import's report.
#pragma once

#include <QDialog>
#include <QLocale>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reducer/catalogs/catalogue_import.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QThread;

namespace kestrune {

class ReducerDialogs;

class ImportCataloguesDialog : public QDialog {
  Q_OBJECT
 public:
  // `dialogs` answers the file dialogs and message boxes (not owned);
  // `outFolder` is the folder offered for the two files (the base folder's
  // CATALOGS).
  ImportCataloguesDialog(ReducerDialogs* dialogs, const QString& outFolder, QWidget* parent = nullptr);
  ~ImportCataloguesDialog() override;

  bool isImporting() const { return worker_ != nullptr; }
  // A magnitude typed by a person: a number in `locale` (group separators
  // refused, so "11.5" is never 115 under a decimal-comma locale) or in the
  // C form. Empty when it is neither.
  static std::optional<double> parseTypedNumber(const QString& text, const QLocale& locale);
  // The report of the last finished import.
  const kestrune::CatalogueImportReport& lastReport() const { return lastReport_; }

 public slots:
  void onAddTychoClicked();
  void onRemoveTychoClicked();
  void onGcvsBrowseClicked();
  void onImportClicked();
  // Close, or during an import: stop it (nothing is written).
  void onCloseClicked();

 signals:
  void importFinished();

 protected:
  void reject() override;

 private:
  void setInputsEnabled(bool enabled);
  void finishImport(const kestrune::CatalogueImportReport& report);
  QString startFolder() const;

  ReducerDialogs* dialogs_;
  QThread* worker_ = nullptr;
  std::shared_ptr<std::atomic<bool>> cancel_;
  kestrune::CatalogueImportReport lastReport_;

  QListWidget* tychoFiles_ = nullptr;
  QPushButton* addTychoButton_ = nullptr;
  QPushButton* removeTychoButton_ = nullptr;
  QLineEdit* gcvsFile_ = nullptr;
  QPushButton* gcvsBrowseButton_ = nullptr;
  QLineEdit* outFolder_ = nullptr;
  QLineEdit* magnitudeLimit_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPlainTextEdit* report_ = nullptr;
  QPushButton* importButton_ = nullptr;
  QPushButton* closeButton_ = nullptr;
};

}  // namespace kestrune
