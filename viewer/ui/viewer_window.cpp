/*
 * Runs the viewer's main window: menus, a scrolling image view and four status panels. Message
 * boxes, file dialogs and the About box go through the ViewerDialogs passed in. A file list, taken
 * from the command line or the Open dialog, feeds LoadCurrentFile, which reads one FITS file into
 * image_ and fills the header window and the panels. ShowLoadedImage then computes the display
 * range, renders the pixels into bitmap_ using display_, and sizes the window to fit. View and
 * Image commands change display_ or the pixel buffer and render again, and the Save commands write
 * image_ with the header window's cards. Settings are read in Initialise and written back on close
 * unless Exit was chosen.
 */
#include "viewer/ui/viewer_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QDateTime>
#include <QUrl>
#include <cstdio>
#include <QLabel>
#include <QMenuBar>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <filesystem>
#include <system_error>

#include "viewer/ui/viewer_about_box.h"
#include "common/atomic_file.h"
#include "common/ui/file_names.h"
#include "common/ui/wait_cursor.h"
#include "viewer/ui/display_control_dialog.h"
#include "viewer/ui/edit_line_dialog.h"
#include "viewer/core/fits_writer.h"
#include "viewer/core/header_cards.h"
#include "viewer/ui/header_window.h"
#include "viewer/ui/image_view.h"
#include "viewer/ui/requesters.h"
#include "viewer/ui/settings_store.h"
#include "viewer/ui/viewer_dialogs.h"

namespace vantreel {

namespace {

const char* const kMessageCaption = "Message";
const char* const kOpenFailed = "I/O Error! Unable to open file.";

// File names on Linux are case sensitive, and cameras write extensions in
// either case: the filters match any mix.
QString OpenFilter() {
  // The two filters are joined by ";;", so the dialog offers the FITS filter first and "All files"
  // second.
  return CaseInsensitiveFilter("FITS, zipped FITS", {"FIT", "FTS", "FITS", "ZIP", "ZFIT", "ZFTS"}) +
         ";;All files (*)";
}
QString SaveFilter() {
  return CaseInsensitiveFilter("FITS files", {"FTS", "FIT", "FITS"}) + ";;All files (*)";
}
QString ExportFilter() {
  // The chosen name's suffix, not the selected filter, later decides the format in
  // onExportTriggered.
  return CaseInsensitiveFilter("Bitmaps", {"bmp"}) + ";;" + CaseInsensitiveFilter("PNG images", {"png"}) +
         ";;All files (*)";
}

using tellwyn::FromPath;
using tellwyn::ToPath;

using tellwyn::WaitCursor;  // the hourglass for the length of a command

// Moves `path` into the desktop's trash in the user's data folder (the
// freedesktop.org layout: Trash/files and Trash/info with a .trashinfo
// record), by a rename on the same file system. False when there is no
// such trash for the file; nothing is then changed. QFile::moveToTrash is
// not used: where it cannot make the trash folder it was seen to put the
// file into "files" below the current folder and report success.
bool MoveToHomeTrash(const QString& path) {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  // With no writable data location the function returns before creating anything.
  if (data.isEmpty()) return false;
  const QString trash = data + "/Trash";
  // mkpath creates the Trash folders when they are missing and succeeds when they already exist.
  if (!QDir().mkpath(trash + "/files") || !QDir().mkpath(trash + "/info")) return false;
  const QStorageInfo fileStorage(QFileInfo(path).absolutePath());
  const QStorageInfo trashStorage(trash);
  // The move is a rename, which works only within one device, so a file on another device gets
  // false and the caller falls back to asking before a permanent delete.
  if (!fileStorage.isValid() || !trashStorage.isValid() ||
      fileStorage.device() != trashStorage.device()) {
    return false;
  }
  const QFileInfo source(path);
  QString name = source.fileName();
  // Finds a name that is free in both folders: if "night.fits" is taken, "night.1.fits" is tried,
  // then "night.2.fits". completeBaseName keeps inner dots, so "a.b.fits" becomes "a.b.1.fits".
  for (int n = 1; QFileInfo::exists(trash + "/files/" + name) ||
                  QFileInfo::exists(trash + "/info/" + name + ".trashinfo");
       ++n) {
    name = source.completeBaseName() + "." + QString::number(n) +
           (source.suffix().isEmpty() ? QString() : "." + source.suffix());
  }
  // The path is percent-encoded with "/" left as is, and the deletion date is local time without a
  // zone.
  const QString record = "[Trash Info]\nPath=" +
                         QString::fromLatin1(QUrl::toPercentEncoding(source.absoluteFilePath(), "/")) +
                         "\nDeletionDate=" +
                         QDateTime::currentDateTime().toString("yyyy-MM-ddThh:mm:ss") + "\n";
  const std::string info = ToPath(trash + "/info/" + name + ".trashinfo");
  // The info record is written before the move, so a failed write leaves the file where it was.
  if (!tellwyn::WriteFileAtomically(info, record.toStdString()).ok()) return false;
  if (std::rename(ToPath(path).c_str(), ToPath(trash + "/files/" + name).c_str()) != 0) {
    // When the rename fails, the record just written is removed so that no record is left without
    // its file.
    std::remove(info.c_str());
    return false;
  }
  return true;
}

}  // namespace

ViewerWindow::ViewerWindow(ViewerDialogs* dialogs, const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs) {
  setObjectName("Form1");
  setWindowTitle("Vantreel");
  resize(626, 568);

  editLineDialog_ = new EditLineDialog(this);
  headerWindow_ = new HeaderWindow(dialogs_, editLineDialog_, this);
  numberRequester_ = new NumberRequester(this);
  kernelRequester_ = new KernelRequester(this);
  sliceRequester_ = new SliceRequester(this);
  aboutBox_ = new ViewerAboutBox(this);
  psfRequester_ = new PsfRequester(this);
  displayControl_ = new DisplayControlDialog(dialogs_, this);
  displayControl_->onApply = [this](float displayMin, float displayMax) {
    // Apply takes the range typed into the dialog and renders with it, without recomputing from
    // the pixels.
    display_.displayMin = displayMin;
    display_.displayMax = displayMax;
    RenderImage();
  };
  displayControl_->onRestore = [this] {
    // Restore recomputes the range from the pixels, which also writes it back into the dialog
    // through ShowRange.
    ComputeDisplayRange();
    RenderImage();
  };

  scrollArea_ = new QScrollArea(this);
  scrollArea_->setObjectName("ScrollBox1");
  // The view is not resized by the scroll area; it keeps the fixed size set from the zoom, and the
  // scroll bars appear when that size exceeds the viewport.
  scrollArea_->setWidgetResizable(false);
  scrollArea_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  picture_ = new ImageView;
  // The view stays empty at zero size until the first render gives it the image's zoomed size.
  picture_->setFixedSize(0, 0);
  picture_->SetPicture(&bitmap_);
  picture_->onMouseMove = [this](double x, double y) { onPictureMouseMoved(x, y); };
  scrollArea_->setWidget(picture_);
  setCentralWidget(scrollArea_);

  commandLineTimer_ = new QTimer(this);
  commandLineTimer_->setObjectName("Timer1");
  // The timer is started only by Initialise when there are arguments; the first file is loaded
  // after construction returns and the event loop has run.
  commandLineTimer_->setInterval(400);
  connect(commandLineTimer_, &QTimer::timeout, this, &ViewerWindow::onCommandLineTimer);

  // quitApplication is a replaceable member; onExitTriggered calls it only when it is set.
  quitApplication = [] { QCoreApplication::exit(0); };

  // The menus must exist before Initialise, which checks their items and disables the image
  // commands.
  BuildMenus();
  BuildStatusBar();
  Initialise(arguments);
}

ViewerWindow::~ViewerWindow() = default;

QAction* ViewerWindow::AddMenuItem(QMenu* menu, const char* name, const QString& caption,
                             const QKeySequence& shortcut, void (ViewerWindow::*handler)()) {
  // An empty shortcut is left unset, and each item's triggered signal is connected to the given
  // member handler.
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  connect(action, &QAction::triggered, this, handler);
  return action;
}

void ViewerWindow::BuildMenus() {
  BuildFileMenu();
  BuildViewMenu();
  BuildImageMenu();
  BuildImageCommandMenus();
  BuildCalibrateMenu();

  // About is an action directly on the menu bar, not a menu.
  aboutAction_ = menuBar()->addAction("About...");
  aboutAction_->setObjectName("About1");
  connect(aboutAction_, &QAction::triggered, this, &ViewerWindow::onAboutTriggered);
}

void ViewerWindow::BuildFileMenu() {
  fileMenu_ = menuBar()->addMenu("&File");
  fileMenu_->setObjectName("File1");
  openAction_ = AddMenuItem(fileMenu_, "Open1", "Open", QKeySequence(Qt::CTRL | Qt::Key_O),
                            &ViewerWindow::onOpenTriggered);
  saveAction_ = AddMenuItem(fileMenu_, "Save2", "Save", QKeySequence(Qt::CTRL | Qt::Key_S),
                            &ViewerWindow::onSaveTriggered);
  saveAsMenu_ = fileMenu_->addMenu("Save As FITS...");
  saveAsMenu_->setObjectName("SaveAsFITS1");
  saveAs16Action_ =
      AddMenuItem(saveAsMenu_, "ShortBITPIX161", "Short (BITPIX=16)", {}, &ViewerWindow::onSaveAs16Triggered);
  saveAs32Action_ =
      AddMenuItem(saveAsMenu_, "LongBITPIX321", "Long (BITPIX=32)", {}, &ViewerWindow::onSaveAs32Triggered);
  saveAsFloatAction_ = AddMenuItem(saveAsMenu_, "FloatBITPIX321", "Float (BITPIX=-32)", {},
                                   &ViewerWindow::onSaveAsFloatTriggered);
  exportAction_ = AddMenuItem(fileMenu_, "Export1", "Export BMP...", {}, &ViewerWindow::onExportTriggered);
  deleteAction_ = AddMenuItem(fileMenu_, "Delete1", "Delete", QKeySequence(Qt::CTRL | Qt::Key_R),
                              &ViewerWindow::onDeleteTriggered);
  fileMenu_->addSeparator();
  swabBytesAction_ =
      AddMenuItem(fileMenu_, "SwabBytes1", "Swab Bytes", {}, &ViewerWindow::onSwabBytesTriggered);
  swabBytesAction_->setCheckable(true);
  // Checked from the start to match swabBytes_ = true, which Initialise sets.
  swabBytesAction_->setChecked(true);
  shortHeaderAction_ =
      AddMenuItem(fileMenu_, "ShortHeader1", "Short Header", {}, &ViewerWindow::onShortHeaderTriggered);
  // Left unchecked to match shortHeader_ = false from Initialise.
  shortHeaderAction_->setCheckable(true);
  fileMenu_->addSeparator();
  exitAction_ = AddMenuItem(fileMenu_, "Exit1", "Exit", {}, &ViewerWindow::onExitTriggered);
}

void ViewerWindow::BuildViewMenu() {
  viewMenu_ = menuBar()->addMenu("&View");
  viewMenu_->setObjectName("View1");
  headerAction_ = AddMenuItem(viewMenu_, "Header1", "Header...", QKeySequence(Qt::CTRL | Qt::Key_H),
                              &ViewerWindow::onHeaderTriggered);
  displayControlAction_ = AddMenuItem(viewMenu_, "DisplayControl1", "Display Control", {},
                                      &ViewerWindow::onDisplayControlTriggered);
  nextFileAction_ = AddMenuItem(viewMenu_, "Nextfile1", "Next file", QKeySequence(Qt::Key_Space),
                                &ViewerWindow::onNextFileTriggered);
  previousFileAction_ = AddMenuItem(viewMenu_, "P1", "Previous file", QKeySequence(Qt::CTRL | Qt::Key_Space),
                                    &ViewerWindow::onPreviousFileTriggered);
  viewMenu_->addSeparator();
  negativeAction_ = AddMenuItem(viewMenu_, "Negative1", "Negative", QKeySequence(Qt::CTRL | Qt::Key_N),
                                &ViewerWindow::onNegativeTriggered);
  negativeAction_->setCheckable(true);
  BuildZoomMenu();

  contrastMenu_ = viewMenu_->addMenu("Contrast...");
  contrastMenu_->setObjectName("Contrast1");
  increaseContrastAction_ =
      AddMenuItem(contrastMenu_, "Increase1", "Increase", QKeySequence(Qt::CTRL | Qt::Key_Equal),
                  &ViewerWindow::onIncreaseContrastTriggered);
  decreaseContrastAction_ =
      AddMenuItem(contrastMenu_, "Decrease1", "Decrease", QKeySequence(Qt::CTRL | Qt::Key_Minus),
                  &ViewerWindow::onDecreaseContrastTriggered);
  defaultContrastAction_ =
      AddMenuItem(contrastMenu_, "Default1", "Default", QKeySequence(Qt::CTRL | Qt::Key_0),
                  &ViewerWindow::onDefaultContrastTriggered);

  scaleMenu_ = viewMenu_->addMenu("Display scale...");
  scaleMenu_->setObjectName("Displayscale1");
  // A QActionGroup is exclusive by default, so checking one scale item unchecks the other.
  scaleGroup_ = new QActionGroup(this);
  logScaleAction_ =
      AddMenuItem(scaleMenu_, "Logarytmic1", "Logarithmic", {}, &ViewerWindow::onLogScaleTriggered);
  linearScaleAction_ =
      AddMenuItem(scaleMenu_, "Linear1", "Linear", {}, &ViewerWindow::onLinearScaleTriggered);
  for (QAction* a : {logScaleAction_, linearScaleAction_}) {
    a->setCheckable(true);
    scaleGroup_->addAction(a);
  }
}

void ViewerWindow::BuildZoomMenu() {
  zoomMenu_ = viewMenu_->addMenu("Display zoom...");
  zoomMenu_->setObjectName("Displayzoom1");
  zoomGroup_ = new QActionGroup(this);
  zoomGroup_->setExclusive(true);
  // SetZoom uses one index for this table, for zoomItems_ and for kZoomFactors, so all three must
  // stay in the same order.
  const struct {
    const char* name;
    const char* caption;
    void (ViewerWindow::*handler)();
  } zooms[7] = {{"N251", "25%", &ViewerWindow::onZoom25Triggered},
                {"N501", "50%", &ViewerWindow::onZoom50Triggered},
                {"N1001", "100%", &ViewerWindow::onZoom100Triggered},
                {"N2001", "200%", &ViewerWindow::onZoom200Triggered},
                {"N3001", "300%", &ViewerWindow::onZoom300Triggered},
                {"N5001", "400%", &ViewerWindow::onZoom400Triggered},
                {"N51", "500%", &ViewerWindow::onZoom500Triggered}};
  for (int i = 0; i < 7; ++i) {
    zoomItems_[i] = AddMenuItem(zoomMenu_, zooms[i].name, zooms[i].caption, {}, zooms[i].handler);
    zoomItems_[i]->setCheckable(true);
    zoomGroup_->addAction(zoomItems_[i]);
  }
  zoom25Action_ = zoomItems_[0];
  zoom50Action_ = zoomItems_[1];
  zoom100Action_ = zoomItems_[2];
  zoom200Action_ = zoomItems_[3];
  zoom300Action_ = zoomItems_[4];
  zoom400Action_ = zoomItems_[5];
  zoom500Action_ = zoomItems_[6];
}

void ViewerWindow::BuildImageMenu() {
  imageMenu_ = menuBar()->addMenu("I&mage");
  imageMenu_->setObjectName("Image1");
  flipXAction_ = AddMenuItem(imageMenu_, "FlipX2", "Flip X", QKeySequence(Qt::CTRL | Qt::Key_X),
                             &ViewerWindow::onFlipXTriggered);
  flipYAction_ = AddMenuItem(imageMenu_, "FlipY2", "Flip Y", QKeySequence(Qt::CTRL | Qt::Key_Y),
                             &ViewerWindow::onFlipYTriggered);
  rotateLeftAction_ =
      AddMenuItem(imageMenu_, "Rotateleft1", "Rotate left", {}, &ViewerWindow::onRotateLeftTriggered);
  alwaysFlipXAction_ =
      AddMenuItem(imageMenu_, "FlipX1", "Always flip X", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_X),
                  &ViewerWindow::onAlwaysFlipXTriggered);
  alwaysFlipYAction_ =
      AddMenuItem(imageMenu_, "FlipY1", "Always flip Y", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Y),
                  &ViewerWindow::onAlwaysFlipYTriggered);
  alwaysFlipXAction_->setCheckable(true);
  alwaysFlipYAction_->setCheckable(true);
}

void ViewerWindow::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("StatusBar1");
  bar->setSizeGripEnabled(true);
  // Panel 0 holds the pixel read-out, 1 the image size, 2 the file position and 3 the path or a
  // status line.
  const int widths[4] = {200, 90, 50, 150};
  for (int i = 0; i < 4; ++i) {
    panels_[i] = new QLabel;
    panels_[i]->setObjectName(QString("StatusPanel%1").arg(i));
    panels_[i]->setFrameShape(QFrame::StyledPanel);
    panels_[i]->setMinimumWidth(widths[i]);
    // The first three panels are fixed in width; the last only has a minimum and takes the spare
    // width through its stretch of 1.
    if (i < 3) panels_[i]->setFixedWidth(widths[i]);
    bar->addPermanentWidget(panels_[i], i == 3 ? 1 : 0);
  }
}

void ViewerWindow::Initialise(const QStringList& arguments) {
  const std::optional<ViewerSettings> stored = ReadStoredSettings();
  // With nothing stored, a default-constructed ViewerSettings supplies every value.
  const ViewerSettings s = stored.value_or(ViewerSettings{});
  move(s.left, s.top);
  display_.logScale = s.logScale;
  display_.polarity = s.polarity;
  display_.alwaysFlipX = s.alwaysFlipX;
  display_.alwaysFlipY = s.alwaysFlipY;
  display_.contrast = static_cast<float>(s.contrast);
  display_.zoom = static_cast<float>(s.zoom);

  (display_.logScale == 1 ? logScaleAction_ : linearScaleAction_)->setChecked(true);
  // The Negative item is checked only for polarity -1; any other stored value leaves it unchecked.
  negativeAction_->setChecked(display_.polarity == -1);
  alwaysFlipXAction_->setChecked(display_.alwaysFlipX == 1);
  alwaysFlipYAction_->setChecked(display_.alwaysFlipY == 1);
  const int zoomIndex = ZoomFactorIndex(s.zoom);
  // ZoomFactorIndex is negative for a zoom that is not a menu factor; then no item is checked, but
  // display_.zoom still uses the stored value.
  if (zoomIndex >= 0) zoomItems_[zoomIndex]->setChecked(true);

  // A small image must still leave the menu bar and the status panels
  // readable.
  setMinimumSize(std::max(menuBar()->sizeHint().width(), 520), 240);

  // Window state starts empty, and the image commands stay disabled until a file has loaded.
  swabBytes_ = true;
  removeNegatives_ = false;
  masters_ = MasterFrames{};
  marksOn_ = false;
  templateX_ = templateY_ = markX_ = markY_ = 0;
  image_ = ViewerImage{};
  fileList_ = FileList{};
  commandLine_ = false;
  shortHeader_ = false;
  DisableImageMenus();
  display_.mouseX = display_.mouseY = 0;

  // One file or several (the shell's night/*.fits): all go into the file
  // list and the first is shown.
  if (!arguments.isEmpty()) {
    fileList_.paths.clear();
    // All arguments go into the list, but the first load uses commandLinePath_, which is also
    // paths[0].
    for (const QString& a : arguments) fileList_.paths.push_back(ToPath(a));
    fileList_.count = static_cast<int>(arguments.size());
    fileList_.index = 0;
    commandLine_ = true;
    commandLinePath_ = arguments.front();
    commandLineTimer_->start();
  }
}

QString ViewerWindow::PanelText(int panel) const {
  // Outside 0 to 3 this returns an empty string instead of indexing panels_.
  return panel >= 0 && panel < 4 ? panels_[panel]->text() : QString();
}

// Unlike PanelText there is no range check: panel must be 0 to 3.
void ViewerWindow::SetPanel(int panel, const QString& text) { panels_[panel]->setText(text); }

void ViewerWindow::DisableImageMenus() {
  for (QAction* a : {viewMenu_->menuAction(),
                     saveAsMenu_->menuAction(),
                     exportAction_,
                     contrastMenu_->menuAction(),
                     deleteAction_,
                     rotateLeftAction_,
                     saveAction_,
                     convolveAction_,
                     getPsfAction_,
                     sliceMenu_->menuAction(),
                     divideByNumberAction_,
                     addNumberAction_,
                     makeMasterDarkAction_,
                     makeMasterFlatAction_,
                     autoCalibrateAction_,
                     tscTransformAction_,
                     subtractDarkAction_,
                     applyFlatAction_,
                     bin2x2Action_,
                     markPointsAction_}) {
    // The calibration commands are disabled here too but are not among those EnableImageMenus
    // turns back on.
    a->setEnabled(false);
  }
}

void ViewerWindow::EnableImageMenus() {
  // The three calibration commands follow the masters, not the image.
  for (QAction* a :
       {viewMenu_->menuAction(), saveAsMenu_->menuAction(), exportAction_, contrastMenu_->menuAction(),
        deleteAction_, rotateLeftAction_, saveAction_, convolveAction_, getPsfAction_,
        sliceMenu_->menuAction(), divideByNumberAction_, addNumberAction_, makeMasterDarkAction_,
        makeMasterFlatAction_, tscTransformAction_, bin2x2Action_, markPointsAction_}) {
    a->setEnabled(true);
  }
}

// ---- loading -------------------------------------------------------------

void ViewerWindow::LoadCurrentFile() {
  QString path;
  // The first load after start-up uses the command-line path; later loads take the list entry. An
  // index outside the list leaves the path empty.
  if (commandLine_) {
    path = commandLinePath_;
  } else if (fileList_.index >= 0 && fileList_.index < static_cast<int>(fileList_.paths.size())) {
    path = FromPath(fileList_.paths[fileList_.index]);
  }
  // Next and Previous are enabled only when the list holds more than one file.
  nextFileAction_->setEnabled(fileList_.count > 1);
  previousFileAction_->setEnabled(fileList_.count > 1);

  LoadResult result;
  // Both flags are cleared first, so a failed load never keeps the previous file's results.
  lastLoadOk_ = false;
  lastLoadTruncated_ = false;
  {
    // The wait cursor lives only inside this block, so it is gone before any failure message
    // appears.
    WaitCursor cursor;
    LoadOptions options;
    options.swabBytes = swabBytes_;
    // The flip settings are applied while loading, so every file arrives already flipped.
    options.alwaysFlipX = display_.alwaysFlipX == 1;
    options.alwaysFlipY = display_.alwaysFlipY == 1;
    result = LoadFitsIntoImage(ToPath(path), options, image_);
    if (result.status == LoadStatus::Ok) {
      headerWindow_->SetCards(result.cards, image_.cardCount);
      // A bitmap of the right size is kept: the render overwrites every
      // pixel, and a fresh 64 MB bitmap per file costs page faults.
      if (bitmap_.width() != image_.width || bitmap_.height() != image_.height) {
        bitmap_ = QImage(image_.width, image_.height, QImage::Format_RGB32);
      }
      SetPanel(1, QString::fromStdString(FormatImageSize(image_.width, image_.height)));
      // Panel 2 shows the position within the file list as formatted by FormatFilePosition.
      SetPanel(2, QString::fromStdString(FormatFilePosition(fileList_.index, fileList_.count)));
      SetPanel(3, path);
      setWindowTitle("Vantreel * " + path);
      lastLoadOk_ = true;
      if (result.truncated) {
        // Shown with the missing pixels 0, and said so.
        lastLoadTruncated_ = true;
        // This replaces the path in panel 3, as in "truncated: 1000 of 4000 pixels".
        SetPanel(3, QString("truncated: %1 of %2 pixels").arg(result.elementsRead).arg(result.elementsExpected));
      }
    }
  }
  // Cleared after the first load so that Next, Previous and Open use the file list.
  commandLine_ = false;
  if (result.status != LoadStatus::Ok) {
    // A message appears only on failure; LoadFailureMessage builds its text from the result and
    // the path.
    dialogs_->ShowMessage(this, kMessageCaption,
                          QString::fromStdString(LoadFailureMessage(result, ToPath(path))));
  }
}

void ViewerWindow::ShowLoadedImage() {
  // The range is computed before the render, which reads displayMin and displayMax, and the window
  // is fitted once the view has its new size. Each step returns early when no image is loaded.
  ComputeDisplayRange();
  RenderImage();
  FitWindowToImage();
}

void ViewerWindow::onOpenTriggered() {
  const QStringList names = dialogs_->GetOpenFileNames(this, "Open FITS file(s)", ".", OpenFilter());
  // A cancelled dialog returns an empty list, and the current file and list stay as they were.
  if (names.isEmpty()) return;
  fileList_.paths.clear();
  for (const QString& n : names) fileList_.paths.push_back(ToPath(n));
  fileList_.count = static_cast<int>(names.size());
  fileList_.index = 0;
  LoadCurrentFile();
  ShowLoadedImage();
  // The image commands are enabled only after a successful load; a failed open leaves them as they
  // were.
  if (image_.loaded) EnableImageMenus();
}

void ViewerWindow::onNextFileTriggered() {
  // An empty list makes Next a no-op; NextFileIndex decides the new index from the current one and
  // the count.
  if (fileList_.count <= 0) return;
  fileList_.index = NextFileIndex(fileList_.index, fileList_.count);
  LoadCurrentFile();
  ShowLoadedImage();
}

void ViewerWindow::onPreviousFileTriggered() {
  // An empty list makes Previous a no-op; PreviousFileIndex decides the new index.
  if (fileList_.count <= 0) return;
  fileList_.index = PreviousFileIndex(fileList_.index, fileList_.count);
  LoadCurrentFile();
  ShowLoadedImage();
}

void ViewerWindow::onCommandLineTimer() {
  // Stopped first so the command-line file is loaded once, not every 400 ms.
  commandLineTimer_->stop();
  LoadCurrentFile();
  ShowLoadedImage();
  if (image_.loaded) EnableImageMenus();
}

void ViewerWindow::onDeleteTriggered() {
  const QString path = FromPath(image_.deletePath);
  bool removed = false;
  // The file removed is image_.deletePath, and nothing is attempted when it is empty or no longer
  // exists.
  if (!image_.deletePath.empty() && QFileInfo::exists(path)) {
    // The desktop's trash first; where there is none, deleting for good
    // needs the user's word.
    removed = MoveToHomeTrash(path);
    if (!removed &&
        dialogs_->AskYesNo(this, kMessageCaption,
                           "This file cannot be moved to the trash.\nDelete it for good?\n" + path)) {
      std::error_code error;
      removed = std::filesystem::remove(image_.deletePath, error);
    }
  }
  // A message appears in every case, including when there was nothing to delete.
  dialogs_->ShowMessage(this, kMessageCaption,
                        removed ? "     File deleted.     " : "Unable to delete file.");
  if (removed) {
    // The image stays loaded and shown; only the title and panel 3 mark the file as deleted.
    deletedPath_ = path;
    setWindowTitle("Vantreel * " + path + " (deleted)");
    SetPanel(3, "Deleted: " + path);
  }
}

void ViewerWindow::onSwabBytesTriggered() {
  // Only the next load reads this setting; the image already shown is not reloaded.
  swabBytes_ = !swabBytes_;
  swabBytesAction_->setChecked(swabBytes_);
}

void ViewerWindow::onExitTriggered() {
  // Set before quitting so that closeEvent skips saving the settings.
  exiting_ = true;
  if (quitApplication) quitApplication();
}

void ViewerWindow::onAboutTriggered() { dialogs_->ExecModal(*aboutBox_); }

void ViewerWindow::onHeaderTriggered() {
  headerWindow_->show();
  headerWindow_->raise();
}

void ViewerWindow::onDisplayControlTriggered() {
  displayControl_->show();
  displayControl_->raise();
}

// ---- display ---------------------------------------------------------------

void ViewerWindow::ComputeDisplayRange() {
  if (!image_.loaded) return;
  WaitCursor cursor;
  // The vantreel:: qualifier calls the free function of the same name, not this member.
  const DisplayRange range = vantreel::ComputeDisplayRange(image_.pixels.data(), image_.pixels.size());
  display_.displayMin = range.displayMin;
  display_.displayMax = range.displayMax;
  // The new range is also shown in the display control dialog.
  displayControl_->ShowRange(range.displayMin, range.displayMax);
}

void ViewerWindow::RenderImage() {
  if (!image_.loaded) return;
  WaitCursor cursor;
  // A new bitmap is made only when the image size has changed.
  if (bitmap_.width() != image_.width || bitmap_.height() != image_.height) {
    bitmap_ = QImage(image_.width, image_.height, QImage::Format_RGB32);
  }
  // One pass straight into the bitmap's scan lines; rows are contiguous
  // because a 32-bit row is always a whole number of words.
  vantreel::RenderImage(image_.pixels.data(), image_.width, image_.height, display_,
                        reinterpret_cast<std::uint32_t*>(bitmap_.bits()));
  // Marks are drawn over the rendered pixels, so this must follow the render.
  if (marksOn_) DrawMarks();
  picture_->SetPicture(&bitmap_);
  // The view is the image size times the zoom, truncated: 1001 pixels at 0.25 gives 250.
  picture_->setFixedSize(static_cast<int>(image_.width * display_.zoom),
                         static_cast<int>(image_.height * display_.zoom));
  picture_->update();
}

void ViewerWindow::FitWindowToImage() {
  if (!image_.loaded || isMaximized()) return;
  // Example: a 1000 by 800 image at zoom 0.5 gives a client area of 520 by 424, before the menu
  // bar and status bar heights are added.
  const int clientWidth = static_cast<int>(image_.width * display_.zoom) + 20;
  const int clientHeight = static_cast<int>(image_.height * display_.zoom) + 24;
  int windowWidth = clientWidth;
  int windowHeight = clientHeight + menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
  if (const QScreen* s = screen()) {
    const QRect available = s->availableGeometry();
    // When the screen is narrower than the window, the width is capped and 18 is added to the
    // height.
    if (available.width() < windowWidth) {
      windowWidth = available.width();
      windowHeight += 18;
    }
    // The height is kept at least 26 below the available screen height.
    if (available.height() - 26 < windowHeight) windowHeight = available.height() - 26;
  }
  resize(windowWidth, windowHeight);
}

void ViewerWindow::SetZoom(int factorIndex) {
  // factorIndex is not range checked and must be 0 to 6.
  zoomItems_[factorIndex]->setChecked(true);
  display_.zoom = kZoomFactors[factorIndex];
  // No render is needed: only the view's size changes, and the same bitmap is kept.
  FitWindowToImage();
  if (image_.loaded) {
    picture_->setFixedSize(static_cast<int>(image_.width * display_.zoom),
                           static_cast<int>(image_.height * display_.zoom));
  }
}

void ViewerWindow::onZoom25Triggered() { SetZoom(0); }
void ViewerWindow::onZoom50Triggered() { SetZoom(1); }
void ViewerWindow::onZoom100Triggered() { SetZoom(2); }
void ViewerWindow::onZoom200Triggered() { SetZoom(3); }
void ViewerWindow::onZoom300Triggered() { SetZoom(4); }
void ViewerWindow::onZoom400Triggered() { SetZoom(5); }
void ViewerWindow::onZoom500Triggered() { SetZoom(6); }

void ViewerWindow::onIncreaseContrastTriggered() {
  // Increase lowers display_.contrast by 0.1 per step: from 1.0 it goes 0.9, 0.8 and on, refusing
  // once the value is no longer above 0.1.
  if (static_cast<double>(display_.contrast) > 0.1) {
    display_.contrast = static_cast<float>(static_cast<double>(display_.contrast) - 0.1);
    RenderImage();
  } else {
    dialogs_->ShowMessage(this, kMessageCaption, "Max contrast achieved.");
  }
}

void ViewerWindow::onDecreaseContrastTriggered() {
  // Decrease raises display_.contrast by 0.1 per step and refuses once it has reached 10.0.
  if (static_cast<double>(display_.contrast) >= 10.0) {
    dialogs_->ShowMessage(this, kMessageCaption, "Min contrast achieved.");
  } else {
    display_.contrast = static_cast<float>(static_cast<double>(display_.contrast) + 0.1);
    RenderImage();
  }
}

void ViewerWindow::onDefaultContrastTriggered() {
  display_.contrast = 1.0f;
  RenderImage();
}

void ViewerWindow::onLinearScaleTriggered() {
  linearScaleAction_->setChecked(true);
  display_.logScale = 0;
  RenderImage();
}

void ViewerWindow::onLogScaleTriggered() {
  logScaleAction_->setChecked(true);
  display_.logScale = 1;
  RenderImage();
}

void ViewerWindow::onNegativeTriggered() {
  display_.polarity = display_.polarity == 1 ? -1 : 1;
  negativeAction_->setChecked(display_.polarity == -1);
  RenderImage();
}

void ViewerWindow::FlipImageX() {
  // The pixel buffer itself is flipped, so a later save writes the flipped image.
  if (image_.loaded) vantreel::FlipImageX(image_.pixels.data(), image_.width, image_.height);
}

void ViewerWindow::FlipImageY() {
  if (image_.loaded) vantreel::FlipImageY(image_.pixels.data(), image_.width, image_.height);
}

void ViewerWindow::onFlipXTriggered() {
  FlipImageX();
  RenderImage();
}

void ViewerWindow::onFlipYTriggered() {
  FlipImageY();
  RenderImage();
}

void ViewerWindow::onAlwaysFlipXTriggered() {
  // The setting governs later loads, and the current image is flipped now so that it matches.
  display_.alwaysFlipX = display_.alwaysFlipX == 1 ? 0 : 1;
  alwaysFlipXAction_->setChecked(display_.alwaysFlipX == 1);
  FlipImageX();
  RenderImage();
}

void ViewerWindow::onAlwaysFlipYTriggered() {
  display_.alwaysFlipY = display_.alwaysFlipY == 1 ? 0 : 1;
  alwaysFlipYAction_->setChecked(display_.alwaysFlipY == 1);
  FlipImageY();
  RenderImage();
}

void ViewerWindow::RotateImageLeft() {
  if (!image_.loaded) return;
  // The bitmap is rebuilt at the image's dimensions as they stand after the rotation.
  vantreel::RotateImageLeft(image_.pixels, image_.width, image_.height);
  bitmap_ = QImage(image_.width, image_.height, QImage::Format_RGB32);
  SetPanel(1, QString::fromStdString(FormatImageSize(image_.width, image_.height)));
  // The axis cards are looked up by keyword rather than assumed at rows 3
  // and 4, so an unusual header is not overwritten in the wrong place.
  const std::vector<std::string> rows = headerWindow_->Cards();
  // Only the first cardCount rows are searched, and a missing keyword leaves the header unchanged.
  if (const auto row = FindKeywordRow(rows, image_.cardCount, "NAXIS1")) {
    headerWindow_->SetCard(*row, QString::fromStdString(NaxisCard(1, image_.width)));
  }
  if (const auto row = FindKeywordRow(rows, image_.cardCount, "NAXIS2")) {
    headerWindow_->SetCard(*row, QString::fromStdString(NaxisCard(2, image_.height)));
  }
}

void ViewerWindow::onRotateLeftTriggered() {
  RotateImageLeft();
  // The shape has changed, so the full show path recomputes the range, renders and refits the
  // window.
  ShowLoadedImage();
}

void ViewerWindow::onPictureMouseMoved(double x, double y) {
  if (!image_.loaded) return;
  // MouseToImage turns view coordinates into a pixel index using the zoom; points outside the
  // image are ignored, and the panel keeps the last read-out.
  const int column = MouseToImage(x, display_.zoom);
  const int row = MouseToImage(y, display_.zoom);
  if (column < 0 || row < 0 || column >= image_.width || row >= image_.height) return;
  display_.mouseX = static_cast<float>(column);
  display_.mouseY = static_cast<float>(row);
  // Pixels are stored row by row: with width 100, column 3 of row 2 is element 203.
  const float value = image_.pixels[static_cast<std::size_t>(row) * image_.width + column];
  SetPanel(0, QString::fromStdString(FormatReadOut(column, row, value)));
}

void ViewerWindow::onExportTriggered() {
  if (!image_.loaded) return;
  const QString name = dialogs_->GetSaveFileName(this, "Export BMP...", ".", ExportFilter(), "bmp");
  if (name.isEmpty()) return;
  // A "png" suffix in any case selects PNG; anything else, including the default "bmp", selects
  // BMP.
  const QByteArray format = QFileInfo(name).suffix().compare("png", Qt::CaseInsensitive) == 0
                                ? QByteArray("PNG")
                                : QByteArray("BMP");
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
  // export leaves any existing file untouched.
  QSaveFile file(name);
  const bool ok = file.open(QIODevice::WriteOnly) && bitmap_.save(&file, format.constData()) &&
                  file.commit();
  if (!ok) dialogs_->ShowMessage(this, kMessageCaption, QString(kOpenFailed) + "\n" + name);
}

// ---- saving ----------------------------------------------------------------

bool ViewerWindow::WriteImage(const std::vector<std::string>& cards) {
  WriteResult result;
  {
    WaitCursor cursor;
    // The file is written to image_.path in the format given by image_.bitpix, with its bscale and
    // bzero.
    result = WriteFitsFile(image_.path, cards, image_.pixels.data(), image_.width, image_.height,
                           image_.bitpix, image_.bscale, image_.bzero);
  }
  // An unknown BITPIX gets its own message; other failures append the writer's detail to the path.
  if (result.status == WriteStatus::UnknownBitpix) {
    dialogs_->ShowMessage(this, kMessageCaption, "Unable to save file. Unknown bitrate.");
    return false;
  }
  if (result.status != WriteStatus::Ok) {
    dialogs_->ShowMessage(this, kMessageCaption,
                          QString(kOpenFailed) + "\n" + FromPath(image_.path) + ": " +
                              QString::fromStdString(result.detail));
    return false;
  }
  SetPanel(3, FromPath(image_.path));
  // Pixels outside the range of the chosen BITPIX are reported both in panel 3 and in a message.
  if (result.clippedPixels > 0) {
    const QString clipped =
        QString::fromStdString(ClippedPixelsMessage(result.clippedPixels, image_.bitpix));
    SetPanel(3, FromPath(image_.path) + ": " + clipped);
    dialogs_->ShowMessage(this, kMessageCaption, FromPath(image_.path) + ":\n" + clipped);
  }
  return true;
}

void ViewerWindow::onSaveTriggered() {
  // The BITPIX is checked before any card is built or any file is opened.
  if (!IsWritableBitpix(image_.bitpix) || !image_.loaded) {
    dialogs_->ShowMessage(this, kMessageCaption, "Unable to save file. Unknown bitrate.");
    return;
  }
  // CardsForSave may change the card count; the new count is kept only when the write succeeds.
  int cardCount = image_.cardCount;
  const auto cards = CardsForSave(headerWindow_->Cards(), cardCount, image_.bitpix, shortHeader_,
                                  image_.width, image_.height);
  if (WriteImage(cards)) image_.cardCount = cardCount;
}

void ViewerWindow::SaveImageAs() {
  if (!image_.loaded) return;
  const QString name = dialogs_->GetSaveFileName(this, "Save As FITS...", ".", SaveFilter(), "FTS");
  if (name.isEmpty()) return;
  // image_.path takes the new name before writing, so Save writes to this name afterwards.
  image_.path = ToPath(name);
  const std::vector<std::string> before = headerWindow_->Cards();
  // rows is edited by PrepareRowsForSaveAs, while before keeps the header as shown so that changed
  // rows can be found.
  std::vector<std::string> rows = before;
  int cardCount = image_.cardCount;
  const auto cards = PrepareRowsForSaveAs(rows, cardCount, image_.bitpix, shortHeader_,
                                          image_.width, image_.height);
  if (!WriteImage(cards)) return;
  // The header rows change only once the file is written.
  image_.cardCount = cardCount;
  // When the row count changes, the whole header is replaced; otherwise only the rows that differ
  // are updated.
  if (rows.size() != before.size()) {
    headerWindow_->SetCards(rows, cardCount);  // an extension's header became the primary one
  } else {
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (rows[r] != before[r])
        headerWindow_->SetCard(static_cast<int>(r), QString::fromLatin1(rows[r].c_str()));
    }
  }
}

void ViewerWindow::onSaveAs16Triggered() {
  // The BITPIX is set before SaveImageAs so that both the cards and the writer use it, and it
  // stays set afterwards.
  image_.bitpix = 16;
  SaveImageAs();
}

void ViewerWindow::onSaveAs32Triggered() {
  image_.bitpix = 32;
  SaveImageAs();
}

void ViewerWindow::onSaveAsFloatTriggered() {
  image_.bitpix = -32;
  SaveImageAs();
}

void ViewerWindow::onShortHeaderTriggered() {
  // Only the next save reads this setting.
  shortHeader_ = !shortHeader_;
  shortHeaderAction_->setChecked(shortHeader_);
}

// ---- closing -----------------------------------------------------------------

void ViewerWindow::closeEvent(QCloseEvent* event) {
  // After Exit the settings are not saved; any other close stores the window position and the
  // display settings.
  if (!exiting_) {
    ViewerSettings s;
    s.left = x();
    s.top = y();
    s.logScale = display_.logScale;
    s.polarity = display_.polarity;
    s.alwaysFlipX = display_.alwaysFlipX;
    s.alwaysFlipY = display_.alwaysFlipY;
    s.contrast = display_.contrast;
    s.zoom = display_.zoom;
    // The display control dialog's position is stored even if that dialog was never shown.
    s.displayLeft = displayControl_->x();
    s.displayTop = displayControl_->y();
    WriteStoredSettings(s);  // a store that cannot be written does not stop the close
  }
  // The close is always accepted.
  event->accept();
}

}  // namespace vantreel
