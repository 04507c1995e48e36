// The image commands of the main window: calibration, pixel arithmetic,
// binning, convolution, PSF, keyword corrections, slices, artificial stars
// and the template marks. Each reads its requester, calls the core and
// shows the result.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <cstdlib>
#include <ctime>

#include "common/atomic_file.h"
#include "common/ui/file_names.h"
#include "common/ui/wait_cursor.h"
#include "viewer/core/convolution.h"
#include "viewer/core/header_cards.h"
#include "viewer/ui/header_window.h"
#include "viewer/ui/image_view.h"
#include "viewer/ui/viewer_window.h"
#include "viewer/core/marks_and_stars.h"
#include "viewer/core/pixel_operations.h"
#include "viewer/ui/requesters.h"
#include "viewer/ui/viewer_dialogs.h"

namespace vantreel {

namespace {

// Caption of the informational message boxes; a typed entry that is not a number is reported under
// the caption "Error" instead.
const char* const kMessageCaption = "Message";
// Indexes into the header window's card list where PutCardInHeader places the OBJECT card and the
// two offset cards; changing one moves which card is overwritten.
constexpr int kObjectRow = 18;
constexpr int kDeltaXRow = 16;
constexpr int kDeltaYRow = 17;
using PsfField = PsfRequester::Field;

using tellwyn::FromPath;
using tellwyn::ToPath;

using tellwyn::WaitCursor;  // the hourglass for the length of a command

}  // namespace

// Appends to imageMenu_, so that menu must already exist when this runs. The action pointers
// stored here are the ones other commands enable or disable.
void ViewerWindow::BuildImageCommandMenus() {
  imageMenu_->addSeparator();
  // Ctrl+B is the only shortcut among these image commands; object names are passed to AddMenuItem
  // exactly as they stand.
  bin2x2Action_ = AddMenuItem(imageMenu_, "N502", "Binning 2x2", QKeySequence(Qt::CTRL | Qt::Key_B),
                              &ViewerWindow::onBin2x2Triggered);
  binAllAction_ = AddMenuItem(imageMenu_, "BinAll1", "Bin All", {}, &ViewerWindow::onBinAllTriggered);
  kepCamConvertAction_ = AddMenuItem(imageMenu_, "Savedoingnothing1", "KepCam convert", {},
                                     &ViewerWindow::onKepCamConvertTriggered);
  alfoscConvertAction_ = AddMenuItem(imageMenu_, "ALFOSCconvert1", "ALFOSC convert", {},
                                     &ViewerWindow::onAlfoscConvertTriggered);
  removeSmallValuesAction_ =
      AddMenuItem(imageMenu_, "Removesmallandnegativevalues1", "Remove small and negative values", {},
                  &ViewerWindow::onRemoveSmallValuesTriggered);
  imageMenu_->addSeparator();
  // Submenus come from addMenu rather than AddMenuItem, so their object names are set by hand on
  // the next line.
  simpleMathMenu_ = imageMenu_->addMenu("Simple Math");
  simpleMathMenu_->setObjectName("SimpleMath1");
  divideByNumberAction_ = AddMenuItem(simpleMathMenu_, "Devide2", "Devide by number", {},
                                      &ViewerWindow::onDivideByNumberTriggered);
  addNumberAction_ =
      AddMenuItem(simpleMathMenu_, "Add2", "Add number", {}, &ViewerWindow::onAddNumberTriggered);
  sliceMenu_ = imageMenu_->addMenu("Slice...");
  sliceMenu_->setObjectName("Slice1");
  xSliceAction_ = AddMenuItem(sliceMenu_, "Xaxeslice1", "X axis slice", {}, &ViewerWindow::onXSliceTriggered);
  ySliceAction_ = AddMenuItem(sliceMenu_, "Yaxeslice1", "Y axis slice", {}, &ViewerWindow::onYSliceTriggered);
  getPsfAction_ = AddMenuItem(imageMenu_, "GetPSF1", "Get PSF", {}, &ViewerWindow::onGetPsfTriggered);
  convolveAction_ = AddMenuItem(imageMenu_, "Convolve1", "Convolve", {}, &ViewerWindow::onConvolveTriggered);
  convolveWithPsfAction_ = AddMenuItem(imageMenu_, "ConolvewithcustomPSF1", "Conolve with custom PSF", {},
                                       &ViewerWindow::onConvolveWithPsfTriggered);
  imageMenu_->addSeparator();
  markPointsAction_ = AddMenuItem(imageMenu_, "Markpointsfromfile1", "Mark points from file...", {},
                                  &ViewerWindow::onMarkPointsTriggered);
  addStarsAction_ = AddMenuItem(imageMenu_, "Addartifitialstars1", "Add artifitial stars", {},
                                &ViewerWindow::onAddStarsTriggered);
  scaleFlatAction_ =
      AddMenuItem(imageMenu_, "Scaleflatfield1", "Scale flat field", {}, &ViewerWindow::onScaleFlatTriggered);
}

// Both helpers called at the end add to calibrateMenu_, so it must be assigned before they run.
// The order of the calls below is the order the items appear in the menu.
void ViewerWindow::BuildCalibrateMenu() {
  calibrateMenu_ = menuBar()->addMenu("Calibrate");
  calibrateMenu_->setObjectName("Calibrate1");
  QMenu* m = calibrateMenu_;
  subtractDarkAction_ = AddMenuItem(m, "SubstractDark1", "Subtract Dark from Image", {},
                                    &ViewerWindow::onSubtractDarkTriggered);
  applyFlatAction_ =
      AddMenuItem(m, "DevidebyFlat1", "Apply Flat to Image", {}, &ViewerWindow::onApplyFlatTriggered);
  makeMasterDarkAction_ = AddMenuItem(m, "ImagetoMasterDARK1", "Image to Master DARK", {},
                                      &ViewerWindow::onMakeMasterDarkTriggered);
  makeMasterFlatAction_ = AddMenuItem(m, "ImagetoMasterFLAT1", "Image to Master FLAT", {},
                                      &ViewerWindow::onMakeMasterFlatTriggered);
  m->addSeparator();
  normalizeAction_ = AddMenuItem(m, "Normalize1", "Normalize", {}, &ViewerWindow::onNormalizeTriggered);
  m->addSeparator();
  autoCalibrateAction_ =
      AddMenuItem(m, "Auto1", "Auto-Calibrate", {}, &ViewerWindow::onAutoCalibrateTriggered);
  calibrateAllAction_ =
      AddMenuItem(m, "AplytoAll1", "Apply to All", {}, &ViewerWindow::onCalibrateAllTriggered);
  m->addSeparator();
  addObjectAction_ = AddMenuItem(m, "AddOBJECT1", "Add OBJECT", {}, &ViewerWindow::onAddObjectTriggered);
  m->addSeparator();
  tscTransformAction_ =
      AddMenuItem(m, "TSCTransform1", "TSC Transform", {}, &ViewerWindow::onTscTransformTriggered);
  tscTransformAllAction_ =
      AddMenuItem(m, "AplytoAll2", "Apply to All", {}, &ViewerWindow::onTscTransformAllTriggered);
  m->addSeparator();
  BuildKeywordCorrectionMenu();
  m->addSeparator();
  BuildTemplateItems();
}

void ViewerWindow::BuildKeywordCorrectionMenu() {
  // Each rule gets its own action. Actions are appended to keywordRuleActions_ in the same order
  // KeywordRules() yields them, so the two stay index-aligned.
  keywordCorrectionMenu_ = calibrateMenu_->addMenu("Keyword correction");
  keywordCorrectionMenu_->setObjectName("Keywordcorrection1");
  for (const KeywordRuleInfo& info : KeywordRules()) {
    QAction* action = keywordCorrectionMenu_->addAction(info.caption);
    action->setObjectName(info.objectName);
    // The rule is copied out before the lambda captures it by value. Each action therefore keeps
    // its own rule once the loop has moved on.
    const KeywordRule rule = info.rule;
    connect(action, &QAction::triggered, this, [this, rule] { onKeywordCorrectionTriggered(rule); });
    keywordRuleActions_.push_back(action);
  }
  // log10 sits at the end of the keyword submenu but works only on the current image, not as a
  // batch over the file list.
  log10Action_ = AddMenuItem(keywordCorrectionMenu_, "log1", "log10", {}, &ViewerWindow::onLog10Triggered);
}

// These items go straight into the Calibrate menu. The Shift+arrow shortcuts nudge the red mark by
// one pixel through MoveMark.
void ViewerWindow::BuildTemplateItems() {
  QMenu* m = calibrateMenu_;
  setTemplateAction_ = AddMenuItem(m, "Setcurrentposition1", "Set template position",
                                   QKeySequence(Qt::CTRL | Qt::Key_T), &ViewerWindow::onSetTemplateTriggered);
  calculateOffsetAction_ =
      AddMenuItem(m, "Calculateoffset1", "Calculate offset", QKeySequence(Qt::SHIFT | Qt::Key_S),
                  &ViewerWindow::onCalculateOffsetTriggered);
  moveLeftAction_ = AddMenuItem(m, "Moveleft1", "Move left", QKeySequence(Qt::SHIFT | Qt::Key_Left),
                                &ViewerWindow::onMoveLeftTriggered);
  moveRightAction_ = AddMenuItem(m, "Moveright1", "Move right", QKeySequence(Qt::SHIFT | Qt::Key_Right),
                                 &ViewerWindow::onMoveRightTriggered);
  moveUpAction_ = AddMenuItem(m, "Moveup1", "Move up", QKeySequence(Qt::SHIFT | Qt::Key_Up),
                              &ViewerWindow::onMoveUpTriggered);
  moveDownAction_ = AddMenuItem(m, "Movedown1", "Move down", QKeySequence(Qt::SHIFT | Qt::Key_Down),
                                &ViewerWindow::onMoveDownTriggered);
}

// ---- helpers ---------------------------------------------------------------

bool ViewerWindow::ShowRequester(QDialog& requester) {
  // Only dialogs that are Requesters are centred on the window; any other QDialog opens where it
  // is. Any result other than Accepted counts as cancel.
  if (auto* r = qobject_cast<Requester*>(&requester)) r->CentreOn(this);
  return dialogs_->ExecModal(requester) == QDialog::Accepted;
}

// Cancel returns no value without a message. Text that ParseTypedNumber rejects shows an error and
// also returns none, so callers only need to test for a value.
std::optional<double> ViewerWindow::AskNumber() {
  if (!ShowRequester(*numberRequester_)) return std::nullopt;
  const auto k = ParseTypedNumber(numberRequester_->NumberText());
  if (!k) dialogs_->ShowMessage(this, "Error", NotANumberMessage(numberRequester_->NumberText()));
  return k;
}

// The display range is recomputed first so the rendering maps the changed pixel values, not the
// old range.
void ViewerWindow::ShowPixelsChanged() {
  ComputeDisplayRange();
  RenderImage();
}

// Works on a copy of the header cards and writes it back only when PutCardInHeader succeeds. If
// the card cannot be placed, the header stays as it was and no message is shown.
void ViewerWindow::SetObjectRow() {
  std::vector<std::string> rows = headerWindow_->Cards();
  if (PutCardInHeader(rows, image_.cardCount, kObjectRow,
                      ObjectCard(headerWindow_->ObjectName().toStdString()))) {
    headerWindow_->SetCards(rows, image_.cardCount);
  }
}

// The qualified name calls the free function of the same name rather than recursing into this
// member.
float ViewerWindow::ImageMedian() const { return vantreel::ImageMedian(image_.pixels); }

// ---- batch loop ----------------------------------------------------------

void ViewerWindow::RunBatch(const BatchOperation& operation) {
  // A non-empty text means the operation is refused as a whole; no file is loaded and the text is
  // shown as given.
  const std::string refused = BatchPrecondition(operation);
  if (!refused.empty()) {
    dialogs_->ShowMessage(this, kMessageCaption, QString::fromStdString(refused));
    return;
  }
  QStringList problems;
  // fileList_.index is set before each load so that LoadCurrentFile takes file i. After the loop
  // the index stays on the last file. With an empty list, only the done message appears.
  for (int i = 0; i < fileList_.count; ++i) {
    fileList_.index = i;
    LoadCurrentFile();
    const QString path = FromPath(fileList_.paths[i]);
    if (!lastLoadOk_) {
      problems << path + ": not loaded; left unchanged.";
      continue;
    }
    // Files whose pixel data end early are skipped before any change, so the save below never runs
    // for them.
    if (lastLoadTruncated_) {
      problems << path + ": its pixel data end early; left unchanged.";
      continue;
    }
    // The step edits a copy of the cards together with image_. The copy goes back to the header
    // window, and the file is saved, only when the step reports ok.
    std::vector<std::string> rows = headerWindow_->Cards();
    const BatchStepResult step = ApplyBatchStep(operation, image_, rows, shortHeader_);
    if (!step.ok) {
      problems << QString::fromStdString(step.message);
      continue;
    }
    headerWindow_->SetCards(rows, image_.cardCount);
    SetPanel(1, QString::fromStdString(FormatImageSize(image_.width, image_.height)));
    // Saves the changed image through the same path as the Save command.
    onSaveTriggered();
  }
  // The step receives shortHeader_. After a KepCam batch, the Short header menu check is set to
  // match its current value.
  if (operation.kind == BatchKind::KepCamConvert) shortHeaderAction_->setChecked(shortHeader_);
  QString message = QString::fromStdString(BatchDoneMessage(operation));
  // For example, two refused files give the done text, a blank line, "Not changed:", then one line
  // per file.
  if (!problems.isEmpty()) message += "\n\nNot changed:\n" + problems.join('\n');
  dialogs_->ShowMessage(this, kMessageCaption, message);
}

// ---- calibration -----------------------------------------------------------

void ViewerWindow::onMakeMasterDarkTriggered() {
  // The master dark is built from the current image into masters_. Auto-Calibrate is enabled only
  // once both masters are ready; for instance, making a flat and then a dark enables it at the
  // dark.
  if (!image_.loaded) return;
  WaitCursor cursor;
  MakeMasterDark(image_.pixels, image_.width, image_.height, masters_);
  if (masters_.flat.ready) autoCalibrateAction_->setEnabled(true);
  subtractDarkAction_->setEnabled(true);
}

void ViewerWindow::onMakeMasterFlatTriggered() {
  if (!image_.loaded) return;
  WaitCursor cursor;
  MakeMasterFlat(image_.pixels, image_.width, image_.height, masters_);
  if (masters_.dark.ready) autoCalibrateAction_->setEnabled(true);
  applyFlatAction_->setEnabled(true);
}

// Any status other than Ok becomes a message box. Callers stop on false, so the display is not
// redrawn after a refused step.
bool ViewerWindow::CalibrationSucceeded(CalibrationStatus status) {
  if (status == CalibrationStatus::Ok) return true;
  dialogs_->ShowMessage(this, kMessageCaption, QString::fromStdString(CalibrationMessage(status, masters_)));
  return false;
}

void ViewerWindow::onSubtractDarkTriggered() {
  if (!image_.loaded) return;
  // SubtractDark works in place on the pixels; the redraw follows only on success.
  if (!CalibrationSucceeded(SubtractDark(image_.pixels, image_.width, image_.height, masters_))) return;
  ShowPixelsChanged();
}

void ViewerWindow::onApplyFlatTriggered() {
  if (!image_.loaded) return;
  if (!CalibrationSucceeded(ApplyFlat(image_.pixels, image_.width, image_.height, masters_))) return;
  ShowPixelsChanged();
}

void ViewerWindow::onNormalizeTriggered() {
  if (!image_.loaded) return;
  if (!CalibrationSucceeded(NormalizeImage(image_.pixels))) return;
  ShowPixelsChanged();
}

// After a successful calibration, the OBJECT card is also set from the header window's object
// name, then the picture is redrawn.
void ViewerWindow::onAutoCalibrateTriggered() {
  if (!image_.loaded) return;
  if (!CalibrationSucceeded(AutoCalibrate(image_.pixels, image_.width, image_.height, masters_))) return;
  SetObjectRow();
  ShowPixelsChanged();
}

// The batch gets a pointer to masters_, so every file is calibrated with the masters made in this
// window.
void ViewerWindow::onCalibrateAllTriggered() {
  BatchOperation operation;
  operation.kind = BatchKind::Calibrate;
  operation.masters = &masters_;
  RunBatch(operation);
}

void ViewerWindow::onScaleFlatTriggered() {
  // The number is asked for before the loaded check, so the requester appears even with no image.
  // A false result from ScaleFlatField shows "Cannot be 0." in the panel.
  const auto k = AskNumber();
  if (!k || !image_.loaded) return;
  SetPanel(3, ScaleFlatField(image_.pixels, static_cast<float>(*k)) ? "Done." : "Cannot be 0.");
}

// ---- pixel arithmetic, binning, convolution --------------------------------

void ViewerWindow::onDivideByNumberTriggered() {
  // The typed double is narrowed to float for the core. The panel text appears only when
  // DividePixels returns true; for example, 2.5 shows "Devided by 2.5.".
  const auto k = AskNumber();
  if (!k || !image_.loaded) return;
  if (DividePixels(image_.pixels, static_cast<float>(*k))) {
    SetPanel(3, "Devided by " + QString::number(*k, 'g', 7) + ".");
  }
}

void ViewerWindow::onAddNumberTriggered() {
  const auto k = AskNumber();
  if (!k || !image_.loaded) return;
  // Panel text uses up to seven significant digits; for example, 1e-3 shows "0.001 added to
  // array.".
  AddToPixels(image_.pixels, static_cast<float>(*k));
  SetPanel(3, QString::number(*k, 'g', 7) + " added to array.");
}

// The core call may change width and height. bitmap_ is reallocated at the new size, and only
// header cards whose text differs from the window's are rewritten, bounded by both cardCount and
// the rows vector.
void ViewerWindow::BinImage2x2() {
  if (!image_.loaded) return;
  WaitCursor cursor;
  vantreel::BinImage2x2(image_.pixels, image_.width, image_.height);
  // A new QImage has undefined contents until the image is drawn again. onBin2x2Triggered does
  // that with ShowLoadedImage.
  bitmap_ = QImage(image_.width, image_.height, QImage::Format_RGB32);
  std::vector<std::string> rows = headerWindow_->Cards();
  SetAxisRows(rows, image_.cardCount, image_.width, image_.height);
  for (int r = 0; r < image_.cardCount && r < static_cast<int>(rows.size()); ++r) {
    if (QString::fromLatin1(rows[r].c_str()) != headerWindow_->Card(r)) {
      headerWindow_->SetCard(r, QString::fromLatin1(rows[r].c_str()));
    }
  }
  SetPanel(1, QString::fromStdString(FormatImageSize(image_.width, image_.height)));
}

void ViewerWindow::onBin2x2Triggered() {
  BinImage2x2();
  ShowLoadedImage();
}

void ViewerWindow::onBinAllTriggered() {
  BatchOperation operation;
  operation.kind = BatchKind::BinAll;
  RunBatch(operation);
}

// X flip followed by a left rotation. The two steps do not commute, so swapping them would give a
// different orientation.
void ViewerWindow::onTscTransformTriggered() {
  if (!image_.loaded) return;
  FlipImageX();
  RotateImageLeft();
  SetObjectRow();
  ShowLoadedImage();
}

// The object name is read once here, so every file in the batch gets the same OBJECT text.
void ViewerWindow::onTscTransformAllTriggered() {
  BatchOperation operation;
  operation.kind = BatchKind::TscTransform;
  operation.objectText = headerWindow_->ObjectName().toStdString();
  RunBatch(operation);
}

void ViewerWindow::onRemoveSmallValuesTriggered() {
  if (!image_.loaded) return;
  WaitCursor cursor;
  RemoveSmallAndNegative(image_.pixels);
  ShowPixelsChanged();
}

void ViewerWindow::onLog10Triggered() {
  if (!image_.loaded) return;
  Log10Pixels(image_.pixels);
  ShowPixelsChanged();
}

void ViewerWindow::onConvolveTriggered() {
  if (!ShowRequester(*kernelRequester_) || !image_.loaded) return;
  // Twenty-five cells with a half-width of 2, as passed below, make a 5x5 kernel (2·2+1 = 5 per
  // side).
  std::vector<float> kernel(25);
  for (int i = 0; i < KernelRequester::kCells; ++i) {
    const auto value = ParseTypedNumber(kernelRequester_->CellText(i));
    // The first cell that is not a number aborts the command before any pixel changes.
    if (!value) {
      dialogs_->ShowMessage(this, "Error", NotANumberMessage(kernelRequester_->CellText(i)));
      return;
    }
    kernel[i] = static_cast<float>(*value);
  }
  // The checkbox choice is kept in removeNegatives_, which the custom-PSF convolution below
  // reuses.
  removeNegatives_ = kernelRequester_->RemoveNegatives();
  {
    // The wait cursor is scoped to the convolution alone and ends before the panel text and
    // redraw.
    WaitCursor cursor;
    image_.pixels = ConvolveImage(image_.pixels, kernel, image_.width, image_.height, removeNegatives_, 2);
  }
  SetPanel(3, "Convolved");
  ShowPixelsChanged();
}

void ViewerWindow::onGetPsfTriggered() {
  if (!ShowRequester(*psfRequester_) || !image_.loaded) return;
  const auto x = ParseTypedInteger(psfRequester_->Text(PsfField::X));
  const auto y = ParseTypedInteger(psfRequester_->Text(PsfField::Y));
  const auto r = ParseTypedInteger(psfRequester_->Text(PsfField::Radius));
  if (!x || !y || !r) {
    // Reports the first unparsable field, checked in the order X, Y, Radius.
    const PsfField bad = !x ? PsfField::X : !y ? PsfField::Y : PsfField::Radius;
    dialogs_->ShowMessage(this, "Error", NotANumberMessage(psfRequester_->Text(bad)));
    return;
  }
  // The box test runs before anything is written, so a box that does not fit leaves no file
  // behind.
  if (!PsfBoxInside(image_.width, image_.height, *x, *y, *r)) {
    dialogs_->ShowMessage(this, kMessageCaption,
                          QString("The PSF box of radius %1 around (%2, %3) does not lie inside the "
                                  "image of %4x%5 pixels; nothing was written.")
                              .arg(*r).arg(*x).arg(*y).arg(image_.width).arg(image_.height));
    return;
  }
  // Only what FirstWord returns is used as the file name. An empty name skips writing and falls
  // into the error message below.
  const std::string name = FirstWord(psfRequester_->Text(PsfField::File).toStdString());
  tellwyn::AtomicWriteResult written;
  if (!name.empty()) {
    written = tellwyn::WriteFileAtomically(name, FormatPsfFile(image_.pixels, image_.width, *x, *y, *r));
  }
  // With no name, written keeps its default value, and the message is built from it.
  if (name.empty() || !written.ok()) {
    // (no name: the message ends after the colon)
    dialogs_->ShowMessage(this, kMessageCaption,
                          "Unable to write the PSF file " + QString::fromStdString(name) + ": " +
                              QString::fromStdString(tellwyn::AtomicWriteMessage(written, name)));
    return;
  }
  SetPanel(3, "PSF printed.");
}

void ViewerWindow::onConvolveWithPsfTriggered() {
  if (!image_.loaded) return;
  std::string text;
  // Always reads psf.dat by relative path, so it comes from the current working directory.
  if (!tellwyn::ReadWholeFile("psf.dat", text)) {
    dialogs_->ShowMessage(this, kMessageCaption, "Cannot open PSF file.");
    return;
  }
  const PsfKernel psf = ParsePsfFile(text);
  if (psf.status != PsfReadStatus::Ok) {
    dialogs_->ShowMessage(this, kMessageCaption, QString::fromStdString(PsfReadMessage(psf, "psf.dat")));
    return;
  }
  {
    WaitCursor cursor;
    // The kernel and its half-width both come from the file; the negative-value choice is the one
    // last set in the Convolve requester.
    image_.pixels =
        ConvolveImage(image_.pixels, psf.kernel, image_.width, image_.height, removeNegatives_, psf.half);
  }
  SetPanel(3, "Convolved");
  ShowPixelsChanged();
}

// ---- slices, stars, marks ----------------------------------------------------

void ViewerWindow::onXSliceTriggered() { WriteSlice("Fixed row:", FormatRowSlice, "X-axis slice done."); }

void ViewerWindow::onYSliceTriggered() {
  WriteSlice("Fixed column:", FormatColumnSlice, "Y-axis slice done.");
}

void ViewerWindow::WriteSlice(const QString& positionCaption, SliceFormatter format, const QString& doneText) {
  // One slice requester serves both axes, so its caption is set before every showing.
  sliceRequester_->SetAxisCaption(positionCaption);
  if (!ShowRequester(*sliceRequester_) || !image_.loaded) return;
  const auto position = ParseTypedInteger(sliceRequester_->PositionText());
  if (!position) {
    dialogs_->ShowMessage(this, "Error", NotANumberMessage(sliceRequester_->PositionText()));
    return;
  }
  const std::string name = FirstWord(sliceRequester_->FileText().toStdString());
  const std::string text = format(image_.pixels, image_.width, image_.height, *position);
  // An empty name, an empty slice text or a failed write returns without any message, and the
  // panel is left unchanged.
  if (name.empty() || text.empty() || !tellwyn::WriteFileAtomically(name, text).ok()) return;
  SetPanel(3, doneText);
}

void ViewerWindow::onAddStarsTriggered() {
  if (!ShowRequester(*psfRequester_) || !image_.loaded) return;
  ArtificialStars stars;
  const auto count = ParseTypedInteger(psfRequester_->Text(PsfField::Stars));
  const auto fwhm = ParseTypedNumber(psfRequester_->Text(PsfField::Fwhm));
  const auto peak = ParseTypedNumber(psfRequester_->Text(PsfField::Peak));
  const auto bw = ParseTypedInteger(psfRequester_->Text(PsfField::BoxWidth));
  const auto bh = ParseTypedInteger(psfRequester_->Text(PsfField::BoxHeight));
  const auto cx = ParseTypedInteger(psfRequester_->Text(PsfField::CentreX));
  const auto cy = ParseTypedInteger(psfRequester_->Text(PsfField::CentreY));
  // When any parse fails, the loop reports the first field that is not a number at all. If every
  // field is a number, an integer field held a fraction; for example, Stars "3.5" passes the loop
  // and gets the whole-number message.
  if (!count || !fwhm || !peak || !bw || !bh || !cx || !cy) {
    for (PsfField field : {PsfField::Stars, PsfField::Fwhm, PsfField::Peak, PsfField::BoxWidth,
                           PsfField::BoxHeight, PsfField::CentreX, PsfField::CentreY}) {
      const QString text = psfRequester_->Text(field);
      if (!ParseTypedNumber(text)) {
        dialogs_->ShowMessage(this, "Error", NotANumberMessage(text));
        return;
      }
    }
    dialogs_->ShowMessage(this, "Error", "Stars, box size and centroid must be whole numbers.");
    return;
  }
  stars.count = *count;
  stars.fwhm = *fwhm;
  stars.peak = *peak;
  stars.boxWidth = *bw;
  stars.boxHeight = *bh;
  stars.centreX = *cx;
  stars.centreY = *cy;
  // Seeded from the current time, so each run places stars differently; two runs within the same
  // second draw the same sequence.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  const std::string log =
      AddArtificialStars(image_.pixels, image_.width, image_.height, stars, [] { return std::rand(); });
  // The stars are already in the pixels, so a failed log write is only reported; the change and
  // the redraw still happen.
  const tellwyn::AtomicWriteResult written = tellwyn::WriteFileAtomically("addstar.log", log);
  if (!written.ok()) {
    dialogs_->ShowMessage(this, kMessageCaption,
                          "Unable to write addstar.log: " +
                              QString::fromStdString(tellwyn::AtomicWriteMessage(written, "addstar.log")));
  }
  SetPanel(3, "Artifitial stars added.");
  ShowPixelsChanged();
}

// Circles are painted onto bitmap_ only, not into the pixels, so the next RenderImage removes
// them. Only the first chosen file is read, and a cancelled dialog or an unreadable file returns
// silently.
void ViewerWindow::onMarkPointsTriggered() {
  if (!image_.loaded) return;
  const QStringList names = dialogs_->GetOpenFileNames(
      this, "Open DAT file", ".", CaseInsensitiveFilter("DAT", {"DAT"}));
  if (names.isEmpty()) return;
  std::string text;
  if (!tellwyn::ReadWholeFile(ToPath(names.front()), text)) return;
  const std::vector<MarkPoint> points = ReadMarkPoints(text);
  {
    // The painter lives in its own scope so it finishes before the picture is resized and
    // repainted.
    QPainter painter(&bitmap_);
    painter.setPen(QColor(Qt::blue));
    painter.setBrush(Qt::NoBrush);
    for (const MarkPoint& p : points) {
      // Coordinates are truncated toward zero. A point at (20, 30) gives the rectangle from (15,
      // 25) to (24, 34), a 10x10 box.
      const int left = static_cast<int>(p.x - 5);
      const int top = static_cast<int>(p.y - 5);
      const int right = static_cast<int>(p.x + 5);
      const int bottom = static_cast<int>(p.y + 5);
      painter.drawEllipse(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
    }
  }
  // The widget is sized to the image times the zoom; a 200x100 image at zoom 2 gives 400x200.
  picture_->setFixedSize(static_cast<int>(image_.width * display_.zoom),
                         static_cast<int>(image_.height * display_.zoom));
  picture_->update();
}

void ViewerWindow::DrawMarks() {
  // Paints straight onto bitmap_, so it must come after the image has been drawn into it, or the
  // image would cover the marks.
  QPainter painter(&bitmap_);
  painter.setBrush(Qt::NoBrush);
  // Each cross is two lines of half-length arm; arm 3 at (10, 10) spans x from 7 to 13 and y from
  // 7 to 13.
  const auto cross = [&](float fx, float fy, int arm, const QColor& colour) {
    const int x = static_cast<int>(fx);
    const int y = static_cast<int>(fy);
    painter.setPen(colour);
    painter.drawLine(x - arm, y, x + arm, y);
    painter.drawLine(x, y - arm, x, y + arm);
  };
  cross(templateX_, templateY_, 3, Qt::blue);
  cross(markX_, markY_, 20, Qt::red);
}

void ViewerWindow::onSetTemplateTriggered() {
  // The command toggles the marks. Turning them on puts both the template and the moving mark at
  // the last mouse position; turning them off keeps the positions and only stops drawing.
  if (marksOn_) {
    marksOn_ = false;
  } else {
    templateX_ = markX_ = display_.mouseX;
    templateY_ = markY_ = display_.mouseY;
    marksOn_ = true;
  }
  RenderImage();
}

// Ignored while the marks are off. Up subtracts 1 because y grows downward in the bitmap.
void ViewerWindow::MoveMark(float dx, float dy) {
  if (!marksOn_) return;
  markX_ += dx;
  markY_ += dy;
  RenderImage();
}

void ViewerWindow::onMoveLeftTriggered() { MoveMark(-1, 0); }
void ViewerWindow::onMoveRightTriggered() { MoveMark(1, 0); }
void ViewerWindow::onMoveUpTriggered() { MoveMark(0, -1); }
void ViewerWindow::onMoveDownTriggered() { MoveMark(0, 1); }

void ViewerWindow::onCalculateOffsetTriggered() {
  // Both cards are placed in a copy of the header. If either cannot be placed, the copy is dropped
  // and nothing is saved.
  if (!marksOn_ || !image_.loaded) return;
  std::vector<std::string> rows = headerWindow_->Cards();
  // DELTA_Y is tried first and the || stops at the first failure. With the template at (100, 50)
  // and the mark at (103, 48), the cards get -2 for Y and 3 for X.
  if (!PutCardInHeader(rows, image_.cardCount, kDeltaYRow, DeltaYCard(markY_ - templateY_)) ||
      !PutCardInHeader(rows, image_.cardCount, kDeltaXRow, DeltaXCard(markX_ - templateX_))) {
    dialogs_->ShowMessage(this, kMessageCaption,
                          "The header has no rows 17 and 18 for DELTA_X and DELTA_Y.");
    return;
  }
  headerWindow_->SetCards(rows, image_.cardCount);
  // The new cards are saved to the current file at once.
  onSaveTriggered();
}

// ---- header batch commands ----------------------------------------------------

void ViewerWindow::onKeywordCorrectionTriggered(KeywordRule rule) {
  BatchOperation operation;
  operation.kind = BatchKind::KeywordCorrection;
  operation.rule = rule;
  // The object name goes with every keyword batch, whatever the rule.
  operation.objectText = headerWindow_->ObjectName().toStdString();
  RunBatch(operation);
}

void ViewerWindow::onAddObjectTriggered() {
  BatchOperation operation;
  operation.kind = BatchKind::AddObject;
  operation.objectText = headerWindow_->ObjectName().toStdString();
  RunBatch(operation);
}

// Needs no extra fields; RunBatch brings the Short header check into line after the batch.
void ViewerWindow::onKepCamConvertTriggered() {
  BatchOperation operation;
  operation.kind = BatchKind::KepCamConvert;
  RunBatch(operation);
}

void ViewerWindow::onAlfoscConvertTriggered() {
  BatchOperation operation;
  operation.kind = BatchKind::AlfoscConvert;
  RunBatch(operation);
}

}  // namespace vantreel
