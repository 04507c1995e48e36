/*
 * Lets the user pick Tycho-2 and GCVS source files, an output folder and an optional magnitude
 * limit, then runs kestrune::ImportCatalogues on a QThread. onImportClicked validates the inputs,
 * disables them and starts the worker, which posts progress back to the GUI thread through queued
 * calls. When the thread finishes, finishImport joins and deletes it, shows the report lines and
 * re-enables the inputs. While worker_ is set, Close, Escape and destruction only raise the shared
 * cancel flag, and the destructor also waits for the thread to end.
 */
#include "reducer/ui/import_catalogues_dialog.h"

#include <cmath>

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "reducer/ui/reducer_dialogs.h"
#include "common/text_format.h"

namespace kestrune {

namespace {

const char* kTychoFilter = "Tycho-2 (catalog.dat* tyc2.dat.* *.gz);;All files (*)";
const char* kGcvsFilter = "GCVS (gcvs5.txt* *.txt *.gz);;All files (*)";

// Buttons are not auto-default, so Enter presses only the button marked default (Import), not
// whichever button has the focus.
QPushButton* MakeButton(const char* name, const QString& text) {
  auto* button = new QPushButton(text);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

ImportCataloguesDialog::ImportCataloguesDialog(ReducerDialogs* dialogs, const QString& outFolder, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), cancel_(std::make_shared<std::atomic<bool>>(false)) {
  setObjectName("ImportCataloguesDialog");
  setWindowTitle("Import catalogues");

  tychoFiles_ = new QListWidget;
  tychoFiles_->setObjectName("TychoFilesList");
  tychoFiles_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tychoFiles_->setMaximumHeight(120);
  tychoFiles_->setToolTip("catalog.dat or tyc2.dat.00 ... tyc2.dat.19, plain or gzip-compressed, in any order");
  addTychoButton_ = MakeButton("AddTychoButton", "Add...");
  removeTychoButton_ = MakeButton("RemoveTychoButton", "Remove");
  gcvsFile_ = new QLineEdit;
  gcvsFile_->setObjectName("GcvsFileEdit");
  gcvsFile_->setPlaceholderText("gcvs5.txt");
  gcvsBrowseButton_ = MakeButton("GcvsBrowseButton", "Browse...");
  outFolder_ = new QLineEdit(outFolder);
  outFolder_->setObjectName("OutFolderEdit");
  magnitudeLimit_ = new QLineEdit;
  magnitudeLimit_->setObjectName("MagLimitEdit");
  magnitudeLimit_->setPlaceholderText("none");
  magnitudeLimit_->setMaximumWidth(80);
  progress_ = new QProgressBar;
  progress_->setObjectName("ImportProgressBar");
  progress_->setRange(0, 100);
  progress_->setValue(0);
  report_ = new QPlainTextEdit;
  report_->setObjectName("ImportReport");
  report_->setReadOnly(true);
  report_->setLineWrapMode(QPlainTextEdit::NoWrap);
  importButton_ = MakeButton("ImportButton", "Import");
  importButton_->setDefault(true);
  closeButton_ = MakeButton("CloseButton", "Close");

  auto* tychoButtons = new QVBoxLayout;
  tychoButtons->addWidget(addTychoButton_);
  tychoButtons->addWidget(removeTychoButton_);
  tychoButtons->addStretch(1);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Tycho-2 files:"), 0, 0, Qt::AlignTop);
  grid->addWidget(tychoFiles_, 0, 1);
  grid->addLayout(tychoButtons, 0, 2);
  grid->addWidget(new QLabel("GCVS file:"), 1, 0);
  grid->addWidget(gcvsFile_, 1, 1);
  grid->addWidget(gcvsBrowseButton_, 1, 2);
  grid->addWidget(new QLabel("Output folder:"), 2, 0);
  grid->addWidget(outFolder_, 2, 1, 1, 2);
  grid->addWidget(new QLabel("Magnitude limit [mag]:"), 3, 0);
  grid->addWidget(magnitudeLimit_, 3, 1, Qt::AlignLeft);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(importButton_);
  buttons->addWidget(closeButton_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(progress_);
  layout->addWidget(report_, 1);
  layout->addLayout(buttons);
  resize(640, 480);

  connect(addTychoButton_, &QPushButton::clicked, this, &ImportCataloguesDialog::onAddTychoClicked);
  connect(removeTychoButton_, &QPushButton::clicked, this, &ImportCataloguesDialog::onRemoveTychoClicked);
  connect(gcvsBrowseButton_, &QPushButton::clicked, this, &ImportCataloguesDialog::onGcvsBrowseClicked);
  connect(importButton_, &QPushButton::clicked, this, &ImportCataloguesDialog::onImportClicked);
  connect(closeButton_, &QPushButton::clicked, this, &ImportCataloguesDialog::onCloseClicked);
}

// The worker's lambda and its progress calls use `this`, so the thread must be stopped and joined
// before the dialog's members go away.
ImportCataloguesDialog::~ImportCataloguesDialog() {
  if (worker_) {
    cancel_->store(true);
    worker_->wait();
    delete worker_;
  }
}

// Browsing starts in the folder of the last Tycho-2 file listed, else the folder of the typed GCVS
// file, else the home folder.
QString ImportCataloguesDialog::startFolder() const {
  if (tychoFiles_->count() > 0) return QFileInfo(tychoFiles_->item(tychoFiles_->count() - 1)->text()).absolutePath();
  if (!gcvsFile_->text().isEmpty()) return QFileInfo(gcvsFile_->text()).absolutePath();
  return QDir::homePath();
}

void ImportCataloguesDialog::onAddTychoClicked() {
  const QStringList files = dialogs_->openFileNames(this, "Tycho-2 files...", startFolder(), kTychoFilter);
  for (const QString& file : files) {
    // An exact, case-sensitive text match skips files already in the list, so picking the same
    // file twice adds it once.
    if (tychoFiles_->findItems(file, Qt::MatchExactly).isEmpty()) tychoFiles_->addItem(file);
  }
}

// Deleting a QListWidgetItem also takes it out of the list, so this removes every selected row.
void ImportCataloguesDialog::onRemoveTychoClicked() { qDeleteAll(tychoFiles_->selectedItems()); }

void ImportCataloguesDialog::onGcvsBrowseClicked() {
  const QString file = dialogs_->openFileName(this, "GCVS file...", startFolder(), kGcvsFilter);
  if (!file.isEmpty()) gcvsFile_->setText(file);
}

void ImportCataloguesDialog::onImportClicked() {
  // A second click while a worker runs is ignored; the inputs are disabled then anyway.
  if (worker_) return;
  kestrune::CatalogueImportRequest request;
  for (int i = 0; i < tychoFiles_->count(); ++i)
    request.tychoFiles.push_back(tychoFiles_->item(i)->text().toStdString());
  request.gcvsFile = gcvsFile_->text().trimmed().toStdString();
  request.outFolder = outFolder_->text().trimmed().toStdString();
  // The checks stop before any state changes: at least one source, an output folder, and a limit
  // that parses if one is typed.
  if (request.tychoFiles.empty() && request.gcvsFile.empty()) {
    dialogs_->message(this, "Import catalogues", "Choose the Tycho-2 files, the GCVS file or both.");
    return;
  }
  if (request.outFolder.empty()) {
    dialogs_->message(this, "Import catalogues", "Choose the output folder.");
    return;
  }
  const QString limitText = magnitudeLimit_->text().trimmed();
  if (!limitText.isEmpty()) {
    request.magnitudeLimit = parseTypedNumber(limitText, QLocale());
    if (!request.magnitudeLimit) {
      dialogs_->message(this, "Error", "'" + limitText + "' is not a valid floating point value.");
      return;
    }
  }

  report_->clear();
  progress_->setValue(0);
  setInputsEnabled(false);
  // A fresh flag per run, so a cancel left set by an earlier import does not stop this one.
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  // The result lives in a shared_ptr so the worker fills it and the finished handler reads it,
  // whichever of them ends last.
  auto result = std::make_shared<kestrune::CatalogueImportReport>();
  // The worker gets copies of its inputs and hands back the report by value
  // and the progress through queued calls.
  worker_ = QThread::create([this, request, result, cancel = cancel_]() {
    *result = kestrune::ImportCatalogues(
        request,
        [this](int percent) {
          // Widgets may only be touched on the GUI thread, so each percentage is posted to the
          // dialog's thread as a queued call.
          QMetaObject::invokeMethod(this, [this, percent] { progress_->setValue(percent); }, Qt::QueuedConnection);
        },
        cancel.get());
  });
  // Queued, so finishImport runs on the dialog's thread after the worker's run ends.
  connect(worker_, &QThread::finished, this, [this, result] { finishImport(*result); }, Qt::QueuedConnection);
  worker_->start();
}

void ImportCataloguesDialog::finishImport(const kestrune::CatalogueImportReport& report) {
  if (worker_) {
    // finished is emitted from inside the ending thread, so wait() makes sure it has fully stopped
    // before it is deleted.
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
  }
  lastReport_ = report;
  QStringList lines;
  for (const std::string& line : kestrune::CatalogueImportReportLines(report)) lines << QString::fromStdString(line);
  report_->setPlainText(lines.join('\n'));
  // A bar left part-filled by a failed or cancelled run is reset to zero; on success the bar keeps
  // whatever the last posted percentage set.
  if (report.status != kestrune::CatalogueImportStatus::Ok) progress_->setValue(0);
  setInputsEnabled(true);
  // Failures other than a cancel are also shown in a message box, using the report's last line.
  if (report.status != kestrune::CatalogueImportStatus::Ok &&
      report.status != kestrune::CatalogueImportStatus::Cancelled && !lines.isEmpty())
    dialogs_->message(this, "I/O Error", lines.last());
  emit importFinished();
}

void ImportCataloguesDialog::onCloseClicked() {
  if (worker_) {
    // During an import, Close only asks the worker to stop; the dialog stays open until
    // finishImport re-enables it.
    cancel_->store(true);
    return;
  }
  accept();
}

void ImportCataloguesDialog::reject() {
  // Escape or the title bar's close during an import: stop it first.
  if (worker_) {
    // Returning without calling QDialog::reject keeps the dialog open while the worker winds down.
    cancel_->store(true);
    return;
  }
  QDialog::reject();
}

// The text is read strictly in `locale` first: under a German locale "11,5" gives 11.5, while
// "11.5" is refused because '.' is a group separator there. The refused text is then passed to
// tellwyn::ParseDouble. Either way, only a finite value is returned, so a typed infinity or NaN
// yields empty.
std::optional<double> ImportCataloguesDialog::parseTypedNumber(const QString& text, const QLocale& locale) {
  QLocale strict = locale;
  strict.setNumberOptions(strict.numberOptions() | QLocale::RejectGroupSeparator);
  bool ok = false;
  const double value = strict.toDouble(text.trimmed(), &ok);
  if (ok && std::isfinite(value)) return value;
  const std::optional<double> c = tellwyn::ParseDouble(text.trimmed().toStdString());
  if (c && std::isfinite(*c)) return c;
  return std::nullopt;
}

// Every input is disabled during an import except the close button, which is relabelled Cancel to
// match what onCloseClicked does while worker_ is set.
void ImportCataloguesDialog::setInputsEnabled(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{tychoFiles_, addTychoButton_, removeTychoButton_, gcvsFile_,
                                                     gcvsBrowseButton_, outFolder_, magnitudeLimit_, importButton_})
    w->setEnabled(enabled);
  closeButton_->setText(enabled ? "Close" : "Cancel");
}

}  // namespace kestrune
