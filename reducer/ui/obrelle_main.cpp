#include "obrelle_main.h"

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

#include "about_box.h"
#include "find_dialog.h"
#include "obrelle_dialogs.h"
#include "proc_thread.h"

namespace {
constexpr int kClientWidth = 614;
constexpr int kClientHeight = 544;
}  // namespace

TObrelleForm::TObrelleForm(ObrelleDialogs* dialogs, const std::string& baseFolder, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), steps_(kestrune::StandardFrameSteps()) {
  if (!dialogs_) {
    ownDialogs_ = std::make_unique<QtObrelleDialogs>();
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

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  PageControl1->addTab(buildSettingsPage(), "Settings");
  PageControl1->addTab(buildLogPage(), "Results Log");
  PageControl1->addTab(buildApcEditPage(), "APC Edit");

  OpenButton = new QPushButton("&Open Image(s)", this);
  OpenButton->setObjectName("OpenButton");
  StartButton = new QPushButton("&Reduce", this);
  StartButton->setObjectName("StartButton");
  StartButton->setEnabled(false);
  AboutButton = new QPushButton("&About", this);
  AboutButton->setObjectName("AboutButton");
  ExitButton = new QPushButton("&Exit", this);
  ExitButton->setObjectName("ExitButton");
  ProgBar = new QProgressBar(this);
  ProgBar->setObjectName("ProgBar");
  ProgBar->setRange(0, 100);
  ProgBar->setValue(0);
  ProgBar->setTextVisible(false);
  ProgBar->setMaximumHeight(14);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {OpenButton, StartButton, AboutButton, ExitButton}) buttons->addWidget(b);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(2, 2, 2, 2);
  outer->setSpacing(4);
  outer->addWidget(PageControl1, 1);
  outer->addLayout(buttons);
  outer->addWidget(ProgBar);

  connect(OpenButton, &QPushButton::clicked, this, &TObrelleForm::OpenButtonClick);
  connect(StartButton, &QPushButton::clicked, this, &TObrelleForm::StartButtonClick);
  connect(AboutButton, &QPushButton::clicked, this, &TObrelleForm::AboutButtonClick);
  connect(ExitButton, &QPushButton::clicked, this, &TObrelleForm::ExitButtonClick);

  FindDialog1 = new TFindDialog(this);
  connect(FindDialog1, &TFindDialog::find, this, &TObrelleForm::FindDialog1Find);
  AboutBox = new TAboutBox(this);

  // Start-up: defaults into the controls, the registry, the calibration
  // controls off, the editor caret at the top, the "Settings" page shown.
  setControlTextsFromSettings();
  LoadApcRegistry();
  for (QWidget* w : std::initializer_list<QWidget*>{Edit1, Edit2, BitBtn1, BitBtn2}) w->setEnabled(false);
  RichEdit2->moveCursor(QTextCursor::Start);
  PageControl1->setCurrentWidget(TabSheet1);

  // Escape is watched application-wide: whichever control has the focus,
  // holding it aborts the fit in progress.
  qApp->installEventFilter(this);

  // The designed client area; grown only if the system font needs more room.
  setFixedSize(QSize(kClientWidth, kClientHeight).expandedTo(minimumSizeHint()));
  FormCreate();
}

TObrelleForm::~TObrelleForm() {
  qApp->removeEventFilter(this);
  proc_.reset();  // waits for a run still in progress
}

QString TObrelleForm::frameFileFilter() {
  // Linux file names are case-sensitive: list both spellings of each
  // extension so "*.fits" and "*.FITS" frames both show.
  return "FITS, zipped FITS (*.FITS *.fits *.FIT *.fit *.FTS *.fts *.ZIP *.zip *.zfit *.ZFIT);;"
         "All files (*)";
}

void TObrelleForm::FormCreate() { tempFolder_ = QString::fromStdString(kestrune::SystemTempFolder()); }

QWidget* TObrelleForm::buildLogPage() {
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName("TabSheet2");
  Memo = new QPlainTextEdit(TabSheet2);
  Memo->setObjectName("Memo");
  Memo->setReadOnly(true);
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* layout = new QVBoxLayout(TabSheet2);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(Memo);
  return TabSheet2;
}

void TObrelleForm::OpenButtonClick() {
  const QStringList chosen = dialogs_->openFileNames(this, "Open FITS file(s)", ".", frameFileFilter());
  if (chosen.isEmpty()) {
    StartButton->setEnabled(false);
    return;
  }
  frames_ = chosen;
  StartButton->setEnabled(true);
}

void TObrelleForm::setRunControlsEnabled(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{ExitButton, OpenButton, TabSheet2, TabSheet1, PageControl1})
    w->setEnabled(enabled);
}

void TObrelleForm::StartButtonClick() {
  if (running_) {
    interruptAndWait();
    return;
  }
  PageControl1->setCurrentWidget(TabSheet2);
  Memo->clear();
  Memo->setFont(QFont("MS Sans Serif"));
  StartButton->setText("Interrupt");
  // The controls that could change what the worker reads are disabled
  // before it starts, so it never sees a half-made change.
  running_ = true;
  PageControl1->setCursor(Qt::WaitCursor);
  setRunControlsEnabled(false);
  abortFit_ = false;

  kestrune::RunInputs inputs;
  for (const QString& f : frames_) inputs.frames.push_back(f.toStdString());
  inputs.apcFolder = folders_.apcFolder;
  inputs.jobs = jobs_;
  inputs.tempParent = tempFolder_.toStdString();
  inputs.registry = &registry_;
  inputs.photometry = &photometry_;
  inputs.identification = &identification_;
  inputs.options = &options_;
  inputs.darkFrame = &darkFrame_;
  inputs.flatField = &flatField_;

  proc_.reset();  // the worker of the previous run has finished already
  proc_ = std::make_unique<TProc>(std::move(inputs), steps_, &abortFit_);
  connect(proc_.get(), &TProc::logLine, this, &TObrelleForm::ProcLogLine, Qt::QueuedConnection);
  connect(proc_.get(), &TProc::progressChanged, this, &TObrelleForm::ProcProgress, Qt::QueuedConnection);
  connect(proc_.get(), &TProc::titleChanged, this, &TObrelleForm::ProcTitle, Qt::QueuedConnection);
  connect(proc_.get(), &TProc::runFinished, this, &TObrelleForm::ProcFinished, Qt::QueuedConnection);
  proc_->start();
}

void TObrelleForm::interruptAndWait() {
  if (!proc_) return;
  proc_->requestInterruption();
  // Serve the worker's queued log, progress and title updates while waiting,
  // but take no user input.
  while (!proc_->wait(QDeadlineTimer(20)))
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  proc_.reset();
}

void TObrelleForm::ProcLogLine(const QString& line) {
  Memo->appendPlainText(line);
  if (line == kestrune::kFrameSeparator) Memo->ensureCursorVisible();
}

void TObrelleForm::ProcProgress(int position) { ProgBar->setValue(position); }

void TObrelleForm::ProcTitle(const QString& title) { QGuiApplication::setApplicationDisplayName(title); }

void TObrelleForm::ProcFinished() {
  if (proc_) lastSummary_ = proc_->summary();
  PageControl1->unsetCursor();
  StartButton->setText("&Reduce");
  setRunControlsEnabled(true);
  running_ = false;
  abortFit_ = false;
}

void TObrelleForm::AboutButtonClick() { dialogs_->runModal(AboutBox); }

void TObrelleForm::ExitButtonClick() { close(); }

void TObrelleForm::closeEvent(QCloseEvent* event) {
  // A run in progress is interrupted first: its frames under way finish
  // and are saved whole.
  if (running_) interruptAndWait();
  FindDialog1->hide();
  event->accept();
}

bool TObrelleForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      if (event->type() == QEvent::KeyPress) abortFit_ = true;
      else if (!key->isAutoRepeat()) abortFit_ = false;
    }
  } else if (event->type() == QEvent::FocusOut) {
    // The "exit" events of the settings edits.
    if (watched == Edit9) Edit9Exit();
    else if (watched == phEdit1) phEdit1Exit();
    else if (watched == phEdit6) phEdit6Exit();
    else if (watched == phEdit2) phEdit2Exit();
    else if (watched == phEdit3) phEdit3Exit();
    else if (watched == phEdit4) phEdit4Exit();
    else if (watched == phEdit5) phEdit5Exit();
    else if (watched == phEdit7) phEdit7Exit();
    else if (watched == idEdit3) idEdit3Exit();
    else if (watched == idEdit2) idEdit2Exit();
    else if (watched == idEdit4) idEdit4Exit();
  }
  return QWidget::eventFilter(watched, event);
}
