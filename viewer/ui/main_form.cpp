/*
 * Builds the Vantreel main window. It creates the header, line-editor, display-control, about and
 * other sub-windows, and it shows the image through Blat, a control inside a scroll area that
 * paints the member bitmap_. Every view goes through the same path: LoadCurrentFile reads the
 * current file of fileList_ into image_ and fills the header grid; ShowLoadedImage computes the
 * display range, renders pixels into bitmap_ using the shared display_ settings, and fits the
 * window. The menu commands change display_ or image_ and render again. Saving takes its header
 * from the Header window's rows. Settings are read at start and written when the window is closed.
 */
#include "main_form.h"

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

#include "about_box.h"
#include "atomic_file.h"
#include "display_control_form.h"
#include "edit_line_form.h"
#include "fits_writer.h"
#include "header_cards.h"
#include "header_form.h"
#include "image_control.h"
#include "requesters.h"
#include "settings_store.h"
#include "viewer_dialogs.h"

namespace vantreel {

namespace {

// The caption given to the message boxes this window shows.
const char* const kMessageCaption = "Message";
// Prefixed to the path in export and save failures.
const char* const kOpenFailed = "I/O Error! Unable to open file.";

// File names on Linux are case sensitive, and cameras write extensions in
// either case: the filters match any mix.
QString OpenFilter() {
  // Each list runs through CaseInsensitiveFilter, and the pieces are joined with ";;" to form the
  // file dialog's filter list.
  return CaseInsensitiveFilter("FITS, zipped FITS", {"FIT", "FTS", "FITS", "ZIP", "ZFIT", "ZFTS"}) +
         ";;All files (*)";
}
QString SaveFilter() {
  return CaseInsensitiveFilter("FITS files", {"FTS", "FIT", "FITS"}) + ";;All files (*)";
}
QString ExportFilter() {
  return CaseInsensitiveFilter("Bitmaps", {"bmp"}) + ";;" + CaseInsensitiveFilter("PNG images", {"png"}) +
         ";;All files (*)";
}

// Converts between Qt strings and the byte paths used by the loader, the writer and
// std::filesystem, through Qt's local file-name encoding; FromPath undoes ToPath.
std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString FromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// Restores the normal cursor when a command ends, however it ends.
class HourglassCursor {
 public:
  // Copying is deleted so that each object pushes the wait cursor once and pops it once, even on
  // an early return.
  HourglassCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~HourglassCursor() { QApplication::restoreOverrideCursor(); }
  HourglassCursor(const HourglassCursor&) = delete;
  HourglassCursor& operator=(const HourglassCursor&) = delete;
};

// Moves `path` into the desktop's trash in the user's data folder (the
// freedesktop.org layout: Trash/files and Trash/info with a .trashinfo
// record), by a rename on the same file system. False when there is no
// such trash for the file; nothing is then changed. QFile::moveToTrash is
// not used: where it cannot make the trash folder it was seen to put the
// file into "files" below the current folder and report success.
bool MoveToHomeTrash(const QString& path) {
  // An empty location means there is no data folder to hold a trash, so nothing is attempted.
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty()) return false;
  const QString trash = data + "/Trash";
  // mkpath also succeeds when the folders already exist.
  if (!QDir().mkpath(trash + "/files") || !QDir().mkpath(trash + "/info")) return false;
  const QStorageInfo fileStorage(QFileInfo(path).absolutePath());
  const QStorageInfo trashStorage(trash);
  // A rename cannot cross file systems, so a file on another device is refused here, before
  // anything is written.
  if (!fileStorage.isValid() || !trashStorage.isValid() ||
      fileStorage.device() != trashStorage.device()) {
    return false;
  }
  const QFileInfo source(path);
  QString name = source.fileName();
  // Picks a name free in both subfolders. When "m31.fits" is taken the next tries are
  // "m31.1.fits", then "m31.2.fits"; for "a.b.fits" the base is "a.b".
  for (int n = 1; QFileInfo::exists(trash + "/files/" + name) ||
                  QFileInfo::exists(trash + "/info/" + name + ".trashinfo");
       ++n) {
    name = source.completeBaseName() + "." + QString::number(n) +
           (source.suffix().isEmpty() ? QString() : "." + source.suffix());
  }
  // The path is percent-encoded with "/" left as is. The date is local time with no zone.
  const QString record = "[Trash Info]\nPath=" +
                         QString::fromLatin1(QUrl::toPercentEncoding(source.absoluteFilePath(), "/")) +
                         "\nDeletionDate=" +
                         QDateTime::currentDateTime().toString("yyyy-MM-ddThh:mm:ss") + "\n";
  const std::string info = ToPath(trash + "/info/" + name + ".trashinfo");
  // The record is written before the file moves. When the rename then fails, the record is removed
  // again, so no record is left for a file that is not in the trash.
  if (!tellwyn::WriteFileAtomically(info, record.toStdString())) return false;
  if (std::rename(ToPath(path).c_str(), ToPath(trash + "/files/" + name).c_str()) != 0) {
    std::remove(info.c_str());
    return false;
  }
  return true;
}

}  // namespace

// Sub-windows get this window as parent. The header window shares the line editor created just
// before it.
TForm1::TForm1(ViewerDialogs* dialogs, const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs) {
  setObjectName("Form1");
  setWindowTitle("Vantreel");
  resize(626, 568);

  EditLineForm = new TEditLineForm(this);
  Form2 = new TForm2(dialogs_, EditLineForm, this);
  Form3 = new TForm3(this);
  Form4 = new TForm4(this);
  Form5 = new TForm5(this);
  AboutBox = new TAboutBox(this);
  Form6 = new TForm6(this);
  DisplayCtr = new TDisplayCtr(dialogs_, this);
  // Apply uses the typed range as it stands, without recomputing it from the pixels. Restore
  // recomputes it, which also writes the result back into the edits.
  DisplayCtr->onApply = [this](float displayMin, float displayMax) {
    display_.displayMin = displayMin;
    display_.displayMax = displayMax;
    RenderImage();
  };
  DisplayCtr->onRestore = [this] {
    ComputeDisplayRange();
    RenderImage();
  };

  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox1->setWidgetResizable(false);
  ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Blat = new TImageControl;
  // Zero size until an image is rendered. The pointer stays valid because bitmap_ is a member that
  // is only ever assigned in place.
  Blat->setFixedSize(0, 0);
  Blat->SetPicture(&bitmap_);
  Blat->onMouseMove = [this](double x, double y) { BlatMouseMove(x, y); };
  ScrollBox1->setWidget(Blat);
  setCentralWidget(ScrollBox1);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  // Started only by FormCreate when files were given on the command line. The first load therefore
  // waits until the event loop delivers the timeout, after construction is complete.
  Timer1->setInterval(400);
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

  // Exit1Click calls this; by default it leaves the event loop with code 0.
  quitApplication = [] { QCoreApplication::exit(0); };

  // FormCreate sets menu check marks, disables actions and may start the timer, so the menus and
  // the status panels must exist before it runs.
  BuildMenus();
  BuildStatusBar();
  FormCreate(arguments);
}

TForm1::~TForm1() = default;

void TForm1::BuildMenus() {
  // Adds an action with an object name, an optional shortcut and a handler, and returns it so the
  // caller can keep it.
  auto item = [this](QMenu* menu, const char* name, const QString& caption,
                     const QKeySequence& shortcut, void (TForm1::*handler)()) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, handler);
    return action;
  };

  File1 = menuBar()->addMenu("&File");
  File1->setObjectName("File1");
  Open1 = item(File1, "Open1", "Open", QKeySequence(Qt::CTRL | Qt::Key_O), &TForm1::Open1Click);
  Save2 = item(File1, "Save2", "Save", QKeySequence(Qt::CTRL | Qt::Key_S), &TForm1::Save2Click);
  SaveAsFITS1 = File1->addMenu("Save As FITS...");
  SaveAsFITS1->setObjectName("SaveAsFITS1");
  ShortBITPIX161 = item(SaveAsFITS1, "ShortBITPIX161", "Short (BITPIX=16)", {},
                        &TForm1::ShortBITPIX161Click);
  LongBITPIX321 =
      item(SaveAsFITS1, "LongBITPIX321", "Long (BITPIX=32)", {}, &TForm1::LongBITPIX321Click);
  FloatBITPIX321 = item(SaveAsFITS1, "FloatBITPIX321", "Float (BITPIX=-32)", {},
                        &TForm1::FloatBITPIX321Click);
  Export1 = item(File1, "Export1", "Export BMP...", {}, &TForm1::Export1Click);
  Delete1 = item(File1, "Delete1", "Delete", QKeySequence(Qt::CTRL | Qt::Key_R), &TForm1::Delete1Click);
  File1->addSeparator();
  SwabBytes1 = item(File1, "SwabBytes1", "Swab Bytes", {}, &TForm1::SwabBytes1Click);
  SwabBytes1->setCheckable(true);
  // Checked to match swabBytes_, which FormCreate sets to true.
  SwabBytes1->setChecked(true);
  ShortHeader1 = item(File1, "ShortHeader1", "Short Header", {}, &TForm1::ShortHeader1Click);
  ShortHeader1->setCheckable(true);
  File1->addSeparator();
  Exit1 = item(File1, "Exit1", "Exit", {}, &TForm1::Exit1Click);

  View1 = menuBar()->addMenu("&View");
  View1->setObjectName("View1");
  Header1 = item(View1, "Header1", "Header...", QKeySequence(Qt::CTRL | Qt::Key_H), &TForm1::Header1Click);
  DisplayControl1 =
      item(View1, "DisplayControl1", "Display Control", {}, &TForm1::DisplayControl1Click);
  // Space moves to the next file of the list, Ctrl+Space to the previous one.
  Nextfile1 = item(View1, "Nextfile1", "Next file", QKeySequence(Qt::Key_Space), &TForm1::Nextfile1Click);
  P1 = item(View1, "P1", "Previous file", QKeySequence(Qt::CTRL | Qt::Key_Space), &TForm1::P1Click);
  View1->addSeparator();
  Negative1 = item(View1, "Negative1", "Negative", QKeySequence(Qt::CTRL | Qt::Key_N), &TForm1::Negative1Click);
  Negative1->setCheckable(true);

  Displayzoom1 = View1->addMenu("Display zoom...");
  Displayzoom1->setObjectName("Displayzoom1");
  zoomGroup_ = new QActionGroup(this);
  // Only one zoom entry can be checked. Entry i calls SetZoom(i), which looks up kZoomFactors[i],
  // so this table and that array must stay in the same order.
  zoomGroup_->setExclusive(true);
  const struct {
    const char* name;
    const char* caption;
    void (TForm1::*handler)();
  } zooms[7] = {{"N251", "25%", &TForm1::N251Click},   {"N501", "50%", &TForm1::N501Click},
                {"N1001", "100%", &TForm1::N1001Click}, {"N2001", "200%", &TForm1::N2001Click},
                {"N3001", "300%", &TForm1::N3001Click}, {"N5001", "400%", &TForm1::N5001Click},
                {"N51", "500%", &TForm1::N51Click}};
  for (int i = 0; i < 7; ++i) {
    zoomItems_[i] = item(Displayzoom1, zooms[i].name, zooms[i].caption, {}, zooms[i].handler);
    zoomItems_[i]->setCheckable(true);
    zoomGroup_->addAction(zoomItems_[i]);
  }
  N251 = zoomItems_[0];
  N501 = zoomItems_[1];
  N1001 = zoomItems_[2];
  N2001 = zoomItems_[3];
  N3001 = zoomItems_[4];
  N5001 = zoomItems_[5];
  N51 = zoomItems_[6];

  Contrast1 = View1->addMenu("Contrast...");
  Contrast1->setObjectName("Contrast1");
  Increase1 = item(Contrast1, "Increase1", "Increase", QKeySequence(Qt::CTRL | Qt::Key_Equal),
                   &TForm1::Increase1Click);
  Decrease1 = item(Contrast1, "Decrease1", "Decrease", QKeySequence(Qt::CTRL | Qt::Key_Minus),
                   &TForm1::Decrease1Click);
  Default1 = item(Contrast1, "Default1", "Default", QKeySequence(Qt::CTRL | Qt::Key_0),
                  &TForm1::Default1Click);

  Displayscale1 = View1->addMenu("Display scale...");
  Displayscale1->setObjectName("Displayscale1");
  // A QActionGroup is exclusive by default, so Logarithmic and Linear uncheck each other.
  scaleGroup_ = new QActionGroup(this);
  Logarytmic1 = item(Displayscale1, "Logarytmic1", "Logarithmic", {}, &TForm1::Logarytmic1Click);
  Linear1 = item(Displayscale1, "Linear1", "Linear", {}, &TForm1::Linear1Click);
  for (QAction* a : {Logarytmic1, Linear1}) {
    a->setCheckable(true);
    scaleGroup_->addAction(a);
  }

  Image1 = menuBar()->addMenu("I&mage");
  Image1->setObjectName("Image1");
  FlipX2 = item(Image1, "FlipX2", "Flip X", QKeySequence(Qt::CTRL | Qt::Key_X), &TForm1::FlipX2Click);
  FlipY2 = item(Image1, "FlipY2", "Flip Y", QKeySequence(Qt::CTRL | Qt::Key_Y), &TForm1::FlipY2Click);
  Rotateleft1 = item(Image1, "Rotateleft1", "Rotate left", {}, &TForm1::Rotateleft1Click);
  FlipX1 = item(Image1, "FlipX1", "Always flip X", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_X),
                &TForm1::FlipX1Click);
  FlipY1 = item(Image1, "FlipY1", "Always flip Y", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Y),
                &TForm1::FlipY1Click);
  FlipX1->setCheckable(true);
  FlipY1->setCheckable(true);
  BuildImageCommandMenus();
  BuildCalibrateMenu();

  // Placed directly on the menu bar rather than inside a menu.
  About1 = menuBar()->addAction("About...");
  About1->setObjectName("About1");
  connect(About1, &QAction::triggered, this, &TForm1::About1Click);
}

void TForm1::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("StatusBar1");
  bar->setSizeGripEnabled(true);
  // Panels 0 to 2 have fixed widths: 0 for the pixel read-out, 1 for the image size, 2 for the
  // file position. Panel 3, for the path or state, stretches over the rest, at least 150 pixels.
  const int widths[4] = {200, 90, 50, 150};
  for (int i = 0; i < 4; ++i) {
    panels_[i] = new QLabel;
    panels_[i]->setObjectName(QString("StatusPanel%1").arg(i));
    panels_[i]->setFrameShape(QFrame::StyledPanel);
    panels_[i]->setMinimumWidth(widths[i]);
    if (i < 3) panels_[i]->setFixedWidth(widths[i]);
    bar->addPermanentWidget(panels_[i], i == 3 ? 1 : 0);
  }
}

void TForm1::FormCreate(const QStringList& arguments) {
  const std::optional<ViewerSettings> stored = ReadStoredSettings();
  // With nothing stored the defaults are used, for the window position as well as the display
  // settings.
  const ViewerSettings s = stored.value_or(ViewerSettings{});
  move(s.left, s.top);
  display_.logScale = s.logScale;
  display_.polarity = s.polarity;
  display_.alwaysFlipX = s.alwaysFlipX;
  display_.alwaysFlipY = s.alwaysFlipY;
  display_.contrast = static_cast<float>(s.contrast);
  display_.zoom = static_cast<float>(s.zoom);

  (display_.logScale == 1 ? Logarytmic1 : Linear1)->setChecked(true);
  Negative1->setChecked(display_.polarity == -1);
  FlipX1->setChecked(display_.alwaysFlipX == 1);
  FlipY1->setChecked(display_.alwaysFlipY == 1);
  const int zoomIndex = ZoomFactorIndex(s.zoom);
  // A stored zoom that matches no menu entry leaves every zoom entry unchecked, while
  // display_.zoom still holds that value.
  if (zoomIndex >= 0) zoomItems_[zoomIndex]->setChecked(true);

  // A small image must still leave the menu bar and the status panels
  // readable.
  setMinimumSize(std::max(menuBar()->sizeHint().width(), 520), 240);

  // Starting state: bytes swapped, no masters, no marks, no image and no file list. The image
  // commands stay disabled until a load succeeds.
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
    for (const QString& a : arguments) fileList_.paths.push_back(ToPath(a));
    fileList_.count = static_cast<int>(arguments.size());
    fileList_.index = 0;
    // The first load uses the argument as typed, held in commandLinePath_, rather than its encoded
    // copy in the list.
    commandLine_ = true;
    commandLinePath_ = arguments.front();
    Timer1->start();
  }
}

QString TForm1::PanelText(int panel) const {
  return panel >= 0 && panel < 4 ? panels_[panel]->text() : QString();
}

// panel must be 0 to 3; unlike PanelText, this does no range check.
void TForm1::SetPanel(int panel, const QString& text) { panels_[panel]->setText(text); }

void TForm1::DisableImageMenus() {
  for (QAction* a : {View1->menuAction(), SaveAsFITS1->menuAction(), Export1, Contrast1->menuAction(),
                     Delete1, Rotateleft1, Save2, Convolve1, GetPSF1, Slice1->menuAction(), Devide2,
                     Add2, ImagetoMasterDARK1, ImagetoMasterFLAT1, Auto1, TSCTransform1,
                     SubstractDark1, DevidebyFlat1, N502, Markpointsfromfile1}) {
    // The whole View menu is disabled too, together with the image and calibration commands.
    a->setEnabled(false);
  }
}

void TForm1::EnableImageMenus() {
  // The three calibration commands follow the masters, not the image.
  for (QAction* a : {View1->menuAction(), SaveAsFITS1->menuAction(), Export1, Contrast1->menuAction(),
                     Delete1, Rotateleft1, Save2, Convolve1, GetPSF1, Slice1->menuAction(), Devide2,
                     Add2, ImagetoMasterDARK1, ImagetoMasterFLAT1, TSCTransform1, N502,
                     Markpointsfromfile1}) {
    a->setEnabled(true);
  }
}

// ---- loading -------------------------------------------------------------

void TForm1::LoadCurrentFile() {
  QString path;
  if (commandLine_) {
    path = commandLinePath_;
  } else if (fileList_.index >= 0 && fileList_.index < static_cast<int>(fileList_.paths.size())) {
    path = FromPath(fileList_.paths[fileList_.index]);
  }
  // Next and Previous make sense only with more than one file.
  Nextfile1->setEnabled(fileList_.count > 1);
  P1->setEnabled(fileList_.count > 1);

  LoadResult result;
  // Cleared first, so a failed load leaves both flags false.
  lastLoadOk_ = false;
  lastLoadTruncated_ = false;
  {
    // The cursor's scope closes before any error box, so the wait cursor is not shown over the
    // message.
    HourglassCursor cursor;
    LoadOptions options;
    options.swabBytes = swabBytes_;
    options.alwaysFlipX = display_.alwaysFlipX == 1;
    options.alwaysFlipY = display_.alwaysFlipY == 1;
    result = LoadFitsIntoImage(ToPath(path), options, image_);
    if (result.status == LoadStatus::Ok) {
      // The header grid and the panels change only on success; after a failure they still show the
      // previous file.
      Form2->SetCards(result.cards, image_.cardCount);
      // A bitmap of the right size is kept: the render overwrites every
      // pixel, and a fresh 64 MB bitmap per file costs page faults.
      if (bitmap_.width() != image_.width || bitmap_.height() != image_.height) {
        bitmap_ = QImage(image_.width, image_.height, QImage::Format_RGB32);
      }
      SetPanel(1, QString::fromStdString(FormatImageSize(image_.width, image_.height)));
      SetPanel(2, QString::fromStdString(FormatFilePosition(fileList_.index, fileList_.count)));
      SetPanel(3, path);
      setWindowTitle("Vantreel * " + path);
      lastLoadOk_ = true;
      if (result.truncated) {
        // Shown with the missing pixels 0, and said so.
        lastLoadTruncated_ = true;
        // For example, "truncated: 1000 of 4096 pixels" replaces the path in panel 3.
        SetPanel(3, QString("truncated: %1 of %2 pixels").arg(result.elementsRead).arg(result.elementsExpected));
      }
    }
  }
  // Cleared after the first attempt, so Next and Previous afterwards read from the list.
  commandLine_ = false;
  if (result.status != LoadStatus::Ok) {
    dialogs_->ShowMessage(this, kMessageCaption,
                          QString::fromStdString(LoadFailureMessage(result, ToPath(path))));
  }
}

void TForm1::ShowLoadedImage() {
  // Each step returns early when no image is loaded; the range comes first because the render uses
  // it.
  ComputeDisplayRange();
  RenderImage();
  FitWindowToImage();
}

void TForm1::Open1Click() {
  const QStringList names = dialogs_->GetOpenFileNames(this, "Open FITS file(s)", ".", OpenFilter());
  // A cancelled dialog returns no names and keeps the current list.
  if (names.isEmpty()) return;
  fileList_.paths.clear();
  for (const QString& n : names) fileList_.paths.push_back(ToPath(n));
  fileList_.count = static_cast<int>(names.size());
  fileList_.index = 0;
  LoadCurrentFile();
  ShowLoadedImage();
  // A failed open leaves the menu states as they were.
  if (image_.loaded) EnableImageMenus();
}

void TForm1::Nextfile1Click() {
  // Nothing happens when there is no list.
  if (fileList_.count <= 0) return;
  fileList_.index = NextFileIndex(fileList_.index, fileList_.count);
  LoadCurrentFile();
  ShowLoadedImage();
}

void TForm1::P1Click() {
  if (fileList_.count <= 0) return;
  fileList_.index = PreviousFileIndex(fileList_.index, fileList_.count);
  LoadCurrentFile();
  ShowLoadedImage();
}

void TForm1::Timer1Timer() {
  // Stopped first, so the command-line load runs once.
  Timer1->stop();
  LoadCurrentFile();
  ShowLoadedImage();
  if (image_.loaded) EnableImageMenus();
}

void TForm1::Delete1Click() {
  const QString path = FromPath(image_.deletePath);
  bool removed = false;
  // Only the file on disk is removed; the image stays loaded and on screen, and it can still be
  // saved.
  if (!image_.deletePath.empty() && QFileInfo::exists(path)) {
    // The desktop's trash first; where there is none, deleting for good
    // needs the user's word.
    removed = MoveToHomeTrash(path);
    if (!removed &&
        dialogs_->AskYesNo(this, kMessageCaption,
                           "This file cannot be moved to the trash.\nDelete it for good?\n" + path)) {
      std::error_code error;
      // The error_code overload reports failure as false instead of throwing.
      removed = std::filesystem::remove(image_.deletePath, error);
    }
  }
  // Shown in every case, including when there is no path or the file no longer exists.
  dialogs_->ShowMessage(this, kMessageCaption,
                        removed ? "     File deleted.     " : "Unable to delete file.");
  if (removed) {
    deletedPath_ = path;
    setWindowTitle("Vantreel * " + path + " (deleted)");
    SetPanel(3, "Deleted: " + path);
  }
}

void TForm1::SwabBytes1Click() {
  // Read by LoadCurrentFile, so the change applies from the next load.
  swabBytes_ = !swabBytes_;
  SwabBytes1->setChecked(swabBytes_);
}

void TForm1::Exit1Click() {
  // Makes closeEvent skip writing the settings, so leaving by Exit keeps the stored ones.
  exiting_ = true;
  if (quitApplication) quitApplication();
}

void TForm1::About1Click() { dialogs_->ExecModal(*AboutBox); }

void TForm1::Header1Click() {
  Form2->show();
  Form2->raise();
}

void TForm1::DisplayControl1Click() {
  DisplayCtr->show();
  DisplayCtr->raise();
}

// ---- display ---------------------------------------------------------------

void TForm1::ComputeDisplayRange() {
  if (!image_.loaded) return;
  HourglassCursor cursor;
  // The range is computed over every pixel and is also shown in the Display Control edits.
  const DisplayRange range = vantreel::ComputeDisplayRange(image_.pixels.data(), image_.pixels.size());
  display_.displayMin = range.displayMin;
  display_.displayMax = range.displayMax;
  DisplayCtr->ShowRange(range.displayMin, range.displayMax);
}

void TForm1::RenderImage() {
  if (!image_.loaded) return;
  HourglassCursor cursor;
  // Recreated only when the image size changed.
  if (bitmap_.width() != image_.width || bitmap_.height() != image_.height) {
    bitmap_ = QImage(image_.width, image_.height, QImage::Format_RGB32);
  }
  // One pass straight into the bitmap's scan lines; rows are contiguous
  // because a 32-bit row is always a whole number of words.
  vantreel::RenderImage(image_.pixels.data(), image_.width, image_.height, display_,
                        reinterpret_cast<std::uint32_t*>(bitmap_.bits()));
  // Marks are drawn onto the bitmap after the render, so every render draws them again.
  if (marksOn_) DrawMarks();
  Blat->SetPicture(&bitmap_);
  // The size is truncated: a 1000 x 800 image at 25% gives a 250 x 200 control.
  Blat->setFixedSize(static_cast<int>(image_.width * display_.zoom),
                     static_cast<int>(image_.height * display_.zoom));
  Blat->update();
}

void TForm1::FitWindowToImage() {
  if (!image_.loaded || isMaximized()) return;
  // For a 1000 x 800 image at 100% the client area is 1020 x 824, and the window adds the heights
  // of the menu bar and the status bar.
  const int clientWidth = static_cast<int>(image_.width * display_.zoom) + 20;
  const int clientHeight = static_cast<int>(image_.height * display_.zoom) + 24;
  int windowWidth = clientWidth;
  int windowHeight = clientHeight + menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
  if (const QScreen* s = screen()) {
    const QRect available = s->availableGeometry();
    // On a screen narrower than that, the width is cut to the screen and the height gains 18
    // pixels; the height never exceeds the available height minus 26.
    if (available.width() < windowWidth) {
      windowWidth = available.width();
      windowHeight += 18;
    }
    if (available.height() - 26 < windowHeight) windowHeight = available.height() - 26;
  }
  resize(windowWidth, windowHeight);
}

void TForm1::SetZoom(int factorIndex) {
  zoomItems_[factorIndex]->setChecked(true);
  // Set before FitWindowToImage, which reads it. No render is needed, because the view scales the
  // same bitmap when it paints.
  display_.zoom = kZoomFactors[factorIndex];
  FitWindowToImage();
  if (image_.loaded) {
    Blat->setFixedSize(static_cast<int>(image_.width * display_.zoom),
                       static_cast<int>(image_.height * display_.zoom));
  }
}

void TForm1::N251Click() { SetZoom(0); }
void TForm1::N501Click() { SetZoom(1); }
void TForm1::N1001Click() { SetZoom(2); }
void TForm1::N2001Click() { SetZoom(3); }
void TForm1::N3001Click() { SetZoom(4); }
void TForm1::N5001Click() { SetZoom(5); }
void TForm1::N51Click() { SetZoom(6); }

void TForm1::Increase1Click() {
  // A smaller value means more contrast. The value steps down by 0.1 while it is above 0.1, so
  // from 1.0 about nine presses reach the limit.
  if (static_cast<double>(display_.contrast) > 0.1) {
    display_.contrast = static_cast<float>(static_cast<double>(display_.contrast) - 0.1);
    RenderImage();
  } else {
    dialogs_->ShowMessage(this, kMessageCaption, "Max contrast achieved.");
  }
}

void TForm1::Decrease1Click() {
  // Steps up by 0.1 until it reaches 10.0; the step is taken in double and then stored as float.
  if (static_cast<double>(display_.contrast) >= 10.0) {
    dialogs_->ShowMessage(this, kMessageCaption, "Min contrast achieved.");
  } else {
    display_.contrast = static_cast<float>(static_cast<double>(display_.contrast) + 0.1);
    RenderImage();
  }
}

void TForm1::Default1Click() {
  display_.contrast = 1.0f;
  RenderImage();
}

void TForm1::Linear1Click() {
  Linear1->setChecked(true);
  display_.logScale = 0;
  RenderImage();
}

void TForm1::Logarytmic1Click() {
  Logarytmic1->setChecked(true);
  display_.logScale = 1;
  RenderImage();
}

void TForm1::Negative1Click() {
  // Toggles between 1 and -1; any other value becomes 1.
  display_.polarity = display_.polarity == 1 ? -1 : 1;
  Negative1->setChecked(display_.polarity == -1);
  RenderImage();
}

void TForm1::FlipImageX() {
  // The pixels are changed in place, so the callers render again afterwards.
  if (image_.loaded) vantreel::FlipImageX(image_.pixels.data(), image_.width, image_.height);
}

void TForm1::FlipImageY() {
  if (image_.loaded) vantreel::FlipImageY(image_.pixels.data(), image_.width, image_.height);
}

void TForm1::FlipX2Click() {
  FlipImageX();
  RenderImage();
}

void TForm1::FlipY2Click() {
  FlipImageY();
  RenderImage();
}

void TForm1::FlipX1Click() {
  // The flag applies to later loads, and the current image is flipped now to match, so a second
  // click flips it back.
  display_.alwaysFlipX = display_.alwaysFlipX == 1 ? 0 : 1;
  FlipX1->setChecked(display_.alwaysFlipX == 1);
  FlipImageX();
  RenderImage();
}

void TForm1::FlipY1Click() {
  display_.alwaysFlipY = display_.alwaysFlipY == 1 ? 0 : 1;
  FlipY1->setChecked(display_.alwaysFlipY == 1);
  FlipImageY();
  RenderImage();
}

void TForm1::RotateImageLeft() {
  if (!image_.loaded) return;
  // Width and height are swapped; the bitmap is recreated at the new size, and the size panel and
  // NAXIS cards are updated to follow.
  vantreel::RotateImageLeft(image_.pixels, image_.width, image_.height);
  bitmap_ = QImage(image_.width, image_.height, QImage::Format_RGB32);
  SetPanel(1, QString::fromStdString(FormatImageSize(image_.width, image_.height)));
  // The axis cards are looked up by keyword rather than assumed at rows 3
  // and 4, so an unusual header is not overwritten in the wrong place.
  const std::vector<std::string> rows = Form2->Cards();
  // A header without the keyword is left unchanged.
  if (const auto row = FindKeywordRow(rows, image_.cardCount, "NAXIS1")) {
    Form2->SetCard(*row, QString::fromStdString(NaxisCard(1, image_.width)));
  }
  if (const auto row = FindKeywordRow(rows, image_.cardCount, "NAXIS2")) {
    Form2->SetCard(*row, QString::fromStdString(NaxisCard(2, image_.height)));
  }
}

void TForm1::Rotateleft1Click() {
  RotateImageLeft();
  // A rotated image needs the full path again: range, render and window fit.
  ShowLoadedImage();
}

void TForm1::BlatMouseMove(double x, double y) {
  if (!image_.loaded) return;
  const int column = MouseToImage(x, display_.zoom);
  const int row = MouseToImage(y, display_.zoom);
  // Positions outside the image are ignored, and panel 0 keeps the last read-out.
  if (column < 0 || row < 0 || column >= image_.width || row >= image_.height) return;
  display_.mouseX = static_cast<float>(column);
  display_.mouseY = static_cast<float>(row);
  // The index is computed in size_t, so a large row times the width does not overflow int.
  const float value = image_.pixels[static_cast<std::size_t>(row) * image_.width + column];
  SetPanel(0, QString::fromStdString(FormatReadOut(column, row, value)));
}

void TForm1::Export1Click() {
  if (!image_.loaded) return;
  const QString name = dialogs_->GetSaveFileName(this, "Export BMP...", ".", ExportFilter(), "bmp");
  if (name.isEmpty()) return;
  // A "png" suffix in any case selects PNG; every other name is written as BMP. What is exported
  // is the rendered display bitmap, marks included.
  const QByteArray format = QFileInfo(name).suffix().compare("png", Qt::CaseInsensitive) == 0
                                ? QByteArray("PNG")
                                : QByteArray("BMP");
  // QSaveFile writes to a temporary file, and commit replaces the target, so a failed export
  // leaves any existing file untouched.
  QSaveFile file(name);
  const bool ok = file.open(QIODevice::WriteOnly) && bitmap_.save(&file, format.constData()) &&
                  file.commit();
  if (!ok) dialogs_->ShowMessage(this, kMessageCaption, QString(kOpenFailed) + "\n" + name);
}

// ---- saving ----------------------------------------------------------------

bool TForm1::WriteImage(const std::vector<std::string>& cards) {
  WriteResult result;
  {
    // The cursor is restored before any message is shown.
    HourglassCursor cursor;
    result = WriteFitsFile(image_.path, cards, image_.pixels.data(), image_.width, image_.height,
                           image_.bitpix, image_.bscale, image_.bzero);
  }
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
  // The write itself succeeded; the clipped count is reported both in panel 3 and in a message.
  if (result.clippedPixels > 0) {
    const QString clipped =
        QString::fromStdString(ClippedPixelsMessage(result.clippedPixels, image_.bitpix));
    SetPanel(3, FromPath(image_.path) + ": " + clipped);
    dialogs_->ShowMessage(this, kMessageCaption, FromPath(image_.path) + ":\n" + clipped);
  }
  return true;
}

void TForm1::Save2Click() {
  if (!IsWritableBitpix(image_.bitpix) || !image_.loaded) {
    dialogs_->ShowMessage(this, kMessageCaption, "Unable to save file. Unknown bitrate.");
    return;
  }
  int cardCount = image_.cardCount;
  // CardsForSave may change cardCount; the new count is kept only once the write succeeds.
  const auto cards = CardsForSave(Form2->Cards(), cardCount, image_.bitpix, shortHeader_,
                                  image_.width, image_.height);
  if (WriteImage(cards)) image_.cardCount = cardCount;
}

void TForm1::SaveImageAs() {
  if (!image_.loaded) return;
  const QString name = dialogs_->GetSaveFileName(this, "Save As FITS...", ".", SaveFilter(), "FTS");
  if (name.isEmpty()) return;
  // The chosen name becomes the image's path, so a later Save writes to this file.
  image_.path = ToPath(name);
  const std::vector<std::string> before = Form2->Cards();
  std::vector<std::string> rows = before;
  int cardCount = image_.cardCount;
  const auto cards = PrepareRowsForSaveAs(rows, cardCount, image_.bitpix, shortHeader_,
                                          image_.width, image_.height);
  if (!WriteImage(cards)) return;
  // The header rows change only once the file is written.
  image_.cardCount = cardCount;
  // A change in the number of rows means the grid is rebuilt; otherwise only the rows that differ
  // are rewritten.
  if (rows.size() != before.size()) {
    Form2->SetCards(rows, cardCount);  // an extension's header became the primary one
  } else {
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (rows[r] != before[r]) Form2->SetCard(static_cast<int>(r), QString::fromLatin1(rows[r].c_str()));
    }
  }
}

void TForm1::ShortBITPIX161Click() {
  // Each of the three entries sets the output BITPIX before asking for a name.
  image_.bitpix = 16;
  SaveImageAs();
}

void TForm1::LongBITPIX321Click() {
  image_.bitpix = 32;
  SaveImageAs();
}

void TForm1::FloatBITPIX321Click() {
  image_.bitpix = -32;
  SaveImageAs();
}

void TForm1::ShortHeader1Click() {
  // Read by the next Save or Save As.
  shortHeader_ = !shortHeader_;
  ShortHeader1->setChecked(shortHeader_);
}

// ---- closing -----------------------------------------------------------------

void TForm1::closeEvent(QCloseEvent* event) {
  // Written on a close from the window, including the Display Control window's position; the close
  // is accepted whatever happens.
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
    s.displayLeft = DisplayCtr->x();
    s.displayTop = DisplayCtr->y();
    WriteStoredSettings(s);  // a store that cannot be written does not stop the close
  }
  event->accept();
}

}  // namespace vantreel
