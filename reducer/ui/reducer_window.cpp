#include "reducer/ui/reducer_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "reducer/ui/reducer_about_box.h"
#include "reducer/ui/apc_find_dialog.h"
#include "reducer/ui/reducer_dialogs.h"
#include "reducer/ui/reduction_worker.h"

namespace kestrune {

namespace {
constexpr int kClientWidth = 614;
constexpr int kClientHeight = 544;
}  // namespace

ReducerWindow::ReducerWindow(ReducerDialogs* dialogs, const std::string& baseFolder, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), steps_(kestrune::StandardFrameSteps()) {
  if (!dialogs_) {
    ownDialogs_ = std::make_unique<QtReducerDialogs>();
    dialogs_ = ownDialogs_.get();
  }
  setObjectName("ObrelleForm");
  // The window was designed for an 8-point dialog font; Linux desktops
  // default to a larger one, which would not fit the designed client area.
  QFont formFont = font();
  if (formFont.pointSizeF() > 8.5) formFont.setPointSizeF(8.5);
  setFont(formFont);
  setWindowTitle("Kestrune 0.93");
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

  // Folders first: the registry and the star list live under the base folder.
  folders_ = kestrune::MakeReducerFolders(baseFolder);
  kestrune::EnsureApcFolder(folders_);

  pages_ = new QTabWidget(this);
  pages_->setObjectName("PageControl1");
  pages_->addTab(buildSettingsPage(), "Settings");
  pages_->addTab(buildLogPage(), "Results Log");
  pages_->addTab(buildApcEditPage(), "APC Edit");

  openButton_ = new QPushButton("&Open Image(s)", this);
  openButton_->setObjectName("OpenButton");
  reduceButton_ = new QPushButton("&Reduce", this);
  reduceButton_->setObjectName("StartButton");
  reduceButton_->setEnabled(false);
  aboutButton_ = new QPushButton("&About", this);
  aboutButton_->setObjectName("AboutButton");
  exitButton_ = new QPushButton("&Exit", this);
  exitButton_->setObjectName("ExitButton");
  progressBar_ = new QProgressBar(this);
  progressBar_->setObjectName("ProgBar");
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  progressBar_->setTextVisible(false);
  progressBar_->setMaximumHeight(14);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {openButton_, reduceButton_, aboutButton_, exitButton_}) buttons->addWidget(b);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(2, 2, 2, 2);
  outer->setSpacing(4);
  outer->addWidget(pages_, 1);
  outer->addLayout(buttons);
  outer->addWidget(progressBar_);

  connect(openButton_, &QPushButton::clicked, this, &ReducerWindow::onOpenClicked);
  connect(reduceButton_, &QPushButton::clicked, this, &ReducerWindow::onReduceClicked);
  connect(aboutButton_, &QPushButton::clicked, this, &ReducerWindow::onAboutClicked);
  connect(exitButton_, &QPushButton::clicked, this, &ReducerWindow::onExitClicked);

  findDialog_ = new ApcFindDialog(this);
  connect(findDialog_, &ApcFindDialog::find, this, &ReducerWindow::onFindNext);
  aboutBox_ = new ReducerAboutBox(this);

  // Start-up: defaults into the controls, the registry, the calibration
  // controls off, the editor caret at the top, the "Settings" page shown.
  setControlTextsFromSettings();
  reloadApcRegistry();
  for (QWidget* w : std::initializer_list<QWidget*>{flatFieldEdit_, darkFrameEdit_, flatFieldBrowseButton_,
                                                    darkFrameBrowseButton_})
    w->setEnabled(false);
  apcEditor_->moveCursor(QTextCursor::Start);
  pages_->setCurrentWidget(settingsPage_);

  // Escape is watched application-wide: whichever control has the focus,
  // holding it aborts the fit in progress.
  qApp->installEventFilter(this);

  // The designed client area; grown only if the system font needs more room.
  setFixedSize(QSize(kClientWidth, kClientHeight).expandedTo(minimumSizeHint()));
  resetTempFolder();
}

ReducerWindow::~ReducerWindow() {
  qApp->removeEventFilter(this);
  worker_.reset();  // waits for a run still in progress
}

QString ReducerWindow::frameFileFilter() {
  // Linux file names are case-sensitive: list both spellings of each
  // extension so "*.fits" and "*.FITS" frames both show.
  return "FITS, zipped FITS (*.FITS *.fits *.FIT *.fit *.FTS *.fts *.ZIP *.zip *.zfit *.ZFIT);;"
         "All files (*)";
}

void ReducerWindow::resetTempFolder() { tempFolder_ = QString::fromStdString(kestrune::SystemTempFolder()); }

QWidget* ReducerWindow::buildLogPage() {
  logPage_ = new QWidget;
  logPage_->setObjectName("TabSheet2");
  logMemo_ = new QPlainTextEdit(logPage_);
  logMemo_->setObjectName("Memo");
  logMemo_->setReadOnly(true);
  logMemo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  logMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* layout = new QVBoxLayout(logPage_);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(logMemo_);
  return logPage_;
}

void ReducerWindow::onOpenClicked() {
  const QStringList chosen = dialogs_->openFileNames(this, "Open FITS file(s)", ".", frameFileFilter());
  if (chosen.isEmpty()) {
    reduceButton_->setEnabled(false);
    return;
  }
  frames_ = chosen;
  reduceButton_->setEnabled(true);
}

void ReducerWindow::setRunControlsEnabled(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{exitButton_, openButton_, logPage_, settingsPage_, pages_})
    w->setEnabled(enabled);
}

void ReducerWindow::onReduceClicked() {
  if (running_) {
    interruptAndWait();
    return;
  }
  pages_->setCurrentWidget(logPage_);
  logMemo_->clear();
  logMemo_->setFont(QFont("MS Sans Serif"));
  reduceButton_->setText("Interrupt");
  // The controls that could change what the worker reads are disabled
  // before it starts, so it never sees a half-made change.
  running_ = true;
  pages_->setCursor(Qt::WaitCursor);
  setRunControlsEnabled(false);
  abortFit_ = false;

  kestrune::RunInputs inputs;
  for (const QString& f : frames_) inputs.frames.push_back(f.toStdString());
  inputs.apcFolder = folders_.apcFolder;
  inputs.jobs = jobs_;
  inputs.tempParent = tempFolder_.toStdString();
  inputs.registry = registry_;
  inputs.photometry = photometry_;
  inputs.identification = identification_;
  inputs.options = options_;
  inputs.darkFrame = darkFrame_;
  inputs.flatField = flatField_;

  worker_.reset();  // the worker of the previous run has finished already
  worker_ = std::make_unique<ReductionWorker>(std::move(inputs), steps_, &abortFit_);
  connect(worker_.get(), &ReductionWorker::logLine, this, &ReducerWindow::onWorkerLogLine, Qt::QueuedConnection);
  connect(worker_.get(), &ReductionWorker::progressChanged, this, &ReducerWindow::onWorkerProgress,
          Qt::QueuedConnection);
  connect(worker_.get(), &ReductionWorker::titleChanged, this, &ReducerWindow::onWorkerTitle, Qt::QueuedConnection);
  connect(worker_.get(), &ReductionWorker::xyDatWritingSwitchedOff, this, &ReducerWindow::onWorkerXyDatSwitchedOff,
          Qt::QueuedConnection);
  connect(worker_.get(), &ReductionWorker::runFinished, this, &ReducerWindow::onWorkerFinished, Qt::QueuedConnection);
  worker_->start();
}

void ReducerWindow::interruptAndWait() {
  if (!worker_) return;
  worker_->requestInterruption();
  // Serve the worker's queued log, progress and title updates while waiting,
  // but take no user input.
  while (!worker_->wait(QDeadlineTimer(20)))
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  worker_.reset();
}

void ReducerWindow::onWorkerLogLine(const QString& line) {
  logMemo_->appendPlainText(line);
  if (line == kestrune::kFrameSeparator) logMemo_->ensureCursorVisible();
}

void ReducerWindow::onWorkerProgress(int position) { progressBar_->setValue(position); }

void ReducerWindow::onWorkerTitle(const QString& title) { QGuiApplication::setApplicationDisplayName(title); }

// The run's copy of the options stopped writing XY DAT files after a failed
// one; the window's own record follows (its check box is left as the user set
// it, as it always was).
void ReducerWindow::onWorkerXyDatSwitchedOff() { options_.writeXyDat = 0; }

void ReducerWindow::onWorkerFinished() {
  if (worker_) lastSummary_ = worker_->summary();
  pages_->unsetCursor();
  reduceButton_->setText("&Reduce");
  setRunControlsEnabled(true);
  running_ = false;
  abortFit_ = false;
}

void ReducerWindow::onAboutClicked() { dialogs_->runModal(aboutBox_); }

void ReducerWindow::onExitClicked() { close(); }

void ReducerWindow::closeEvent(QCloseEvent* event) {
  // A run in progress is interrupted first: its frames under way finish
  // and are saved whole.
  if (running_) interruptAndWait();
  findDialog_->hide();
  event->accept();
}

bool ReducerWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      if (event->type() == QEvent::KeyPress) abortFit_ = true;
      else if (!key->isAutoRepeat()) abortFit_ = false;
    }
  } else if (event->type() == QEvent::FocusOut) {
    // The "exit" events of the settings edits.
    for (const NumberEdit& entry : numberEdits()) {
      if (watched == this->*entry.edit) {
        if (entry.readOnLeave) readNumberEdit(this->*entry.readOnLeave);
        break;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kestrune
