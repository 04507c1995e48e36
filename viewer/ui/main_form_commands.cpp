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

#include "atomic_file.h"
#include "convolution.h"
#include "header_cards.h"
#include "header_form.h"
#include "image_control.h"
#include "main_form.h"
#include "marks_and_stars.h"
#include "pixel_operations.h"
#include "requesters.h"
#include "viewer_dialogs.h"

namespace vantreel {

namespace {

// Caption for ordinary notices; requester input that does not parse is reported under the caption
// "Error" instead.
const char* const kMessageCaption = "Message";
// Header row indices passed to PutCardInHeader; the message in Calculateoffset1Click calls the
// DELTA rows 16 and 17 "rows 17 and 18".
constexpr int kObjectRow = 18;
constexpr int kDeltaXRow = 16;
constexpr int kDeltaYRow = 17;

// Converts between the std::string paths kept in the file list and QString names, in both
// directions through QFile's file-name encoding, so a name picked in a dialog and a name in the
// list use the same bytes.
QString FromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Puts up the wait cursor for as long as the object lives. The destructor pops it on every early
// return, and copying is deleted so one push is never popped twice.
class HourglassCursor {
 public:
  HourglassCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~HourglassCursor() { QApplication::restoreOverrideCursor(); }
  HourglassCursor(const HourglassCursor&) = delete;
  HourglassCursor& operator=(const HourglassCursor&) = delete;
};

}  // namespace

// Appends the image commands to Image1, which is dereferenced at once and so must already exist.
// Each action gets an object name equal to its member name, an optional shortcut and a connection
// to its handler.
void TForm1::BuildImageCommandMenus() {
  auto item = [this](QMenu* menu, const char* name, const QString& caption,
                     const QKeySequence& shortcut, void (TForm1::*handler)()) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    // An empty key sequence, written as {}, means no shortcut, so nothing is set.
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  Image1->addSeparator();
  N502 = item(Image1, "N502", "Binning 2x2", QKeySequence(Qt::CTRL | Qt::Key_B), &TForm1::N502Click);
  BinAll1 = item(Image1, "BinAll1", "Bin All", {}, &TForm1::BinAll1Click);
  Savedoingnothing1 =
      item(Image1, "Savedoingnothing1", "KepCam convert", {}, &TForm1::Savedoingnothing1Click);
  ALFOSCconvert1 = item(Image1, "ALFOSCconvert1", "ALFOSC convert", {}, &TForm1::ALFOSCconvert1Click);
  Removesmallandnegativevalues1 =
      item(Image1, "Removesmallandnegativevalues1", "Remove small and negative values", {},
           &TForm1::Removesmallandnegativevalues1Click);
  Image1->addSeparator();
  SimpleMath1 = Image1->addMenu("Simple Math");
  SimpleMath1->setObjectName("SimpleMath1");
  Devide2 = item(SimpleMath1, "Devide2", "Devide by number", {}, &TForm1::Devide2Click);
  Add2 = item(SimpleMath1, "Add2", "Add number", {}, &TForm1::Add2Click);
  Slice1 = Image1->addMenu("Slice...");
  Slice1->setObjectName("Slice1");
  Xaxeslice1 = item(Slice1, "Xaxeslice1", "X axis slice", {}, &TForm1::Xaxeslice1Click);
  Yaxeslice1 = item(Slice1, "Yaxeslice1", "Y axis slice", {}, &TForm1::Yaxeslice1Click);
  GetPSF1 = item(Image1, "GetPSF1", "Get PSF", {}, &TForm1::GetPSF1Click);
  Convolve1 = item(Image1, "Convolve1", "Convolve", {}, &TForm1::Convolve1Click);
  ConolvewithcustomPSF1 = item(Image1, "ConolvewithcustomPSF1", "Conolve with custom PSF", {},
                               &TForm1::ConolvewithcustomPSF1Click);
  Image1->addSeparator();
  Markpointsfromfile1 = item(Image1, "Markpointsfromfile1", "Mark points from file...", {},
                             &TForm1::Markpointsfromfile1Click);
  Addartifitialstars1 =
      item(Image1, "Addartifitialstars1", "Add artifitial stars", {}, &TForm1::Addartifitialstars1Click);
  Scaleflatfield1 = item(Image1, "Scaleflatfield1", "Scale flat field", {}, &TForm1::Scaleflatfield1Click);
}

// Adds the Calibrate menu to the menu bar. The item lambda is the same as the one in
// BuildImageCommandMenus.
void TForm1::BuildCalibrateMenu() {
  auto item = [this](QMenu* menu, const char* name, const QString& caption,
                     const QKeySequence& shortcut, void (TForm1::*handler)()) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  Calibrate1 = menuBar()->addMenu("Calibrate");
  Calibrate1->setObjectName("Calibrate1");
  QMenu* m = Calibrate1;
  SubstractDark1 = item(m, "SubstractDark1", "Subtract Dark from Image", {}, &TForm1::SubstractDark1Click);
  DevidebyFlat1 = item(m, "DevidebyFlat1", "Apply Flat to Image", {}, &TForm1::DevidebyFlat1Click);
  ImagetoMasterDARK1 =
      item(m, "ImagetoMasterDARK1", "Image to Master DARK", {}, &TForm1::ImagetoMasterDARK1Click);
  ImagetoMasterFLAT1 =
      item(m, "ImagetoMasterFLAT1", "Image to Master FLAT", {}, &TForm1::ImagetoMasterFLAT1Click);
  m->addSeparator();
  Normalize1 = item(m, "Normalize1", "Normalize", {}, &TForm1::Normalize1Click);
  m->addSeparator();
  Auto1 = item(m, "Auto1", "Auto-Calibrate", {}, &TForm1::Auto1Click);
  AplytoAll1 = item(m, "AplytoAll1", "Apply to All", {}, &TForm1::AplytoAll1Click);
  m->addSeparator();
  AddOBJECT1 = item(m, "AddOBJECT1", "Add OBJECT", {}, &TForm1::AddOBJECT1Click);
  m->addSeparator();
  TSCTransform1 = item(m, "TSCTransform1", "TSC Transform", {}, &TForm1::TSCTransform1Click);
  AplytoAll2 = item(m, "AplytoAll2", "Apply to All", {}, &TForm1::AplytoAll2Click);
  m->addSeparator();
  Keywordcorrection1 = m->addMenu("Keyword correction");
  Keywordcorrection1->setObjectName("Keywordcorrection1");
  // One action per keyword rule, in the order of KeywordRules(). The rule is copied into the
  // lambda by value, so each action keeps its own rule, and keywordRuleItems keeps that same
  // order.
  for (const KeywordRuleInfo& info : KeywordRules()) {
    QAction* action = Keywordcorrection1->addAction(info.caption);
    action->setObjectName(info.objectName);
    const KeywordRule rule = info.rule;
    connect(action, &QAction::triggered, this, [this, rule] { KeywordCorrectionClick(rule); });
    keywordRuleItems.push_back(action);
  }
  // log10 goes in the Keyword correction submenu after the rule items. It works on the current
  // image only and is not a batch.
  log1 = item(Keywordcorrection1, "log1", "log10", {}, &TForm1::log1Click);
  m->addSeparator();
  Setcurrentposition1 = item(m, "Setcurrentposition1", "Set template position",
                             QKeySequence(Qt::CTRL | Qt::Key_T), &TForm1::Setcurrentposition1Click);
  Calculateoffset1 = item(m, "Calculateoffset1", "Calculate offset", QKeySequence(Qt::SHIFT | Qt::Key_S),
                          &TForm1::Calculateoffset1Click);
  Moveleft1 = item(m, "Moveleft1", "Move left", QKeySequence(Qt::SHIFT | Qt::Key_Left),
                   &TForm1::Moveleft1Click);
  Moveright1 = item(m, "Moveright1", "Move right", QKeySequence(Qt::SHIFT | Qt::Key_Right),
                    &TForm1::Moveright1Click);
  Moveup1 = item(m, "Moveup1", "Move up", QKeySequence(Qt::SHIFT | Qt::Key_Up), &TForm1::Moveup1Click);
  Movedown1 =
      item(m, "Movedown1", "Move down", QKeySequence(Qt::SHIFT | Qt::Key_Down), &TForm1::Movedown1Click);
}

// ---- helpers ---------------------------------------------------------------

bool TForm1::ShowRequester(QDialog& requester) {
  // Only dialogs that are Requesters get centred on the window; any other QDialog opens where it
  // is. The result is true only when the modal run returns Accepted.
  if (auto* r = qobject_cast<Requester*>(&requester)) r->CentreOn(this);
  return dialogs_->ExecModal(requester) == QDialog::Accepted;
}

// Runs the shared number requester Form3. A cancel returns none without a message, while
// unparsable text shows the error and also returns none, so callers treat both cases the same.
std::optional<double> TForm1::AskNumber() {
  if (!ShowRequester(*Form3)) return std::nullopt;
  const auto k = ParseTypedNumber(Form3->Editor->text());
  if (!k) dialogs_->ShowMessage(this, "Error", NotANumberMessage(Form3->Editor->text()));
  return k;
}

// The display range is computed from the new pixels before rendering; rendering first would draw
// with the range of the old pixels.
void TForm1::ShowPixelsChanged() {
  ComputeDisplayRange();
  RenderImage();
}

// Writes the OBJECT card built from Form2's object name into a copy of the header rows at
// kObjectRow. Form2 gets the rows back only when PutCardInHeader succeeds, so on failure the
// header stays as it was, with no message.
void TForm1::SetObjectRow() {
  std::vector<std::string> rows = Form2->Cards();
  if (PutCardInHeader(rows, image_.cardCount, kObjectRow,
                      ObjectCard(Form2->ObjectName().toStdString()))) {
    Form2->SetCards(rows, image_.cardCount);
  }
}

// The namespace qualification calls the free function; an unqualified name here would resolve to
// this member and recurse.
float TForm1::ImageMedian() const { return vantreel::ImageMedian(image_.pixels); }

// ---- batch loop ----------------------------------------------------------

void TForm1::RunBatch(const BatchOperation& operation) {
  // A non-empty refusal from BatchPrecondition stops the batch before any file is loaded.
  const std::string refused = BatchPrecondition(operation);
  if (!refused.empty()) {
    dialogs_->ShowMessage(this, kMessageCaption, QString::fromStdString(refused));
    return;
  }
  QStringList problems;
  // Steps fileList_.index through every file, so afterwards the window holds the last file that
  // was loaded. With an empty list the loop does nothing and the done message still appears.
  for (int i = 0; i < fileList_.count; ++i) {
    fileList_.index = i;
    LoadCurrentFile();
    const QString path = FromPath(fileList_.paths[i]);
    // Files that fail to load, or whose pixel data end early, are never passed to Save2Click, so
    // they stay untouched on disk and are listed at the end.
    if (!lastLoadOk_) {
      problems << path + ": not loaded; left unchanged.";
      continue;
    }
    if (lastLoadTruncated_) {
      problems << path + ": its pixel data end early; left unchanged.";
      continue;
    }
    // The step edits a copy of the header rows Form2 holds after the load. Form2 is updated only
    // after the step succeeds.
    std::vector<std::string> rows = Form2->Cards();
    const BatchStepResult step = ApplyBatchStep(operation, image_, rows, shortHeader_);
    if (!step.ok) {
      problems << QString::fromStdString(step.message);
      continue;
    }
    Form2->SetCards(rows, image_.cardCount);
    SetPanel(1, QString::fromStdString(FormatImageSize(image_.width, image_.height)));
    // Saves through the same handler as the Save menu command.
    Save2Click();
  }
  // ApplyBatchStep receives shortHeader_. After a KepCam batch the ShortHeader1 check mark is set
  // from that flag.
  if (operation.kind == BatchKind::KepCamConvert) ShortHeader1->setChecked(shortHeader_);
  QString message = QString::fromStdString(BatchDoneMessage(operation));
  // For example, two refused files add "Not changed:" followed by their two reasons, one per line.
  if (!problems.isEmpty()) message += "\n\nNot changed:\n" + problems.join('\n');
  dialogs_->ShowMessage(this, kMessageCaption, message);
}

// ---- calibration -----------------------------------------------------------

void TForm1::ImagetoMasterDARK1Click() {
  // Builds the master dark from the current pixels. Auto-Calibrate becomes available only once the
  // flat is ready too, while Subtract Dark becomes available at once.
  if (!image_.loaded) return;
  HourglassCursor cursor;
  MakeMasterDark(image_.pixels, image_.width, image_.height, masters_);
  if (masters_.flat.ready) Auto1->setEnabled(true);
  SubstractDark1->setEnabled(true);
}

// Same as the dark command with the roles swapped: Auto-Calibrate needs the dark to be ready
// already.
void TForm1::ImagetoMasterFLAT1Click() {
  if (!image_.loaded) return;
  HourglassCursor cursor;
  MakeMasterFlat(image_.pixels, image_.width, image_.height, masters_);
  if (masters_.dark.ready) Auto1->setEnabled(true);
  DevidebyFlat1->setEnabled(true);
}

void TForm1::SubstractDark1Click() {
  if (!image_.loaded) return;
  // A status other than Ok is turned into text by CalibrationMessage and the display is not
  // refreshed.
  const CalibrationStatus s = SubtractDark(image_.pixels, image_.width, image_.height, masters_);
  if (s != CalibrationStatus::Ok) {
    dialogs_->ShowMessage(this, kMessageCaption, QString::fromStdString(CalibrationMessage(s, masters_)));
    return;
  }
  ShowPixelsChanged();
}

void TForm1::DevidebyFlat1Click() {
  if (!image_.loaded) return;
  const CalibrationStatus s = ApplyFlat(image_.pixels, image_.width, image_.height, masters_);
  if (s != CalibrationStatus::Ok) {
    dialogs_->ShowMessage(this, kMessageCaption, QString::fromStdString(CalibrationMessage(s, masters_)));
    return;
  }
  ShowPixelsChanged();
}

void TForm1::Normalize1Click() {
  if (!image_.loaded) return;
  const CalibrationStatus s = NormalizeImage(image_.pixels);
  if (s != CalibrationStatus::Ok) {
    dialogs_->ShowMessage(this, kMessageCaption, QString::fromStdString(CalibrationMessage(s, masters_)));
    return;
  }
  ShowPixelsChanged();
}

// On success the OBJECT row is filled from Form2 before the redisplay.
void TForm1::Auto1Click() {
  if (!image_.loaded) return;
  const CalibrationStatus s = AutoCalibrate(image_.pixels, image_.width, image_.height, masters_);
  if (s != CalibrationStatus::Ok) {
    dialogs_->ShowMessage(this, kMessageCaption, QString::fromStdString(CalibrationMessage(s, masters_)));
    return;
  }
  SetObjectRow();
  ShowPixelsChanged();
}

// Passes a pointer to masters_, which, being a member, outlives the whole batch.
void TForm1::AplytoAll1Click() {
  BatchOperation operation;
  operation.kind = BatchKind::Calibrate;
  operation.masters = &masters_;
  RunBatch(operation);
}

// The number is asked for before the loaded check, so the requester opens even with no image. A
// factor of 0 gives "Cannot be 0." in panel 3.
void TForm1::Scaleflatfield1Click() {
  const auto k = AskNumber();
  if (!k || !image_.loaded) return;
  SetPanel(3, ScaleFlatField(image_.pixels, static_cast<float>(*k)) ? "Done." : "Cannot be 0.");
}

// ---- pixel arithmetic, binning, convolution --------------------------------

void TForm1::Devide2Click() {
  // When DividePixels returns false, no panel text or message appears. The number is printed with
  // 7 significant digits, so 2.5 gives "Devided by 2.5.".
  const auto k = AskNumber();
  if (!k || !image_.loaded) return;
  if (DividePixels(image_.pixels, static_cast<float>(*k))) {
    SetPanel(3, "Devided by " + QString::number(*k, 'g', 7) + ".");
  }
}

// For example, -100 gives "-100 added to array."
void TForm1::Add2Click() {
  const auto k = AskNumber();
  if (!k || !image_.loaded) return;
  AddToPixels(image_.pixels, static_cast<float>(*k));
  SetPanel(3, QString::number(*k, 'g', 7) + " added to array.");
}

// Bins the pixels in place, reallocates bitmap_ at the new width and height, rewrites the axis
// rows, and shows the new size in panel 1. It does not render anything; N502Click calls
// ShowLoadedImage for that.
void TForm1::BinImage2x2() {
  if (!image_.loaded) return;
  HourglassCursor cursor;
  vantreel::BinImage2x2(image_.pixels, image_.width, image_.height);
  bitmap_ = QImage(image_.width, image_.height, QImage::Format_RGB32);
  std::vector<std::string> rows = Form2->Cards();
  SetAxisRows(rows, image_.cardCount, image_.width, image_.height);
  // Only rows inside both cardCount and the copied rows that actually changed are written back to
  // Form2, one card at a time.
  for (int r = 0; r < image_.cardCount && r < static_cast<int>(rows.size()); ++r) {
    if (QString::fromLatin1(rows[r].c_str()) != Form2->Card(r)) {
      Form2->SetCard(r, QString::fromLatin1(rows[r].c_str()));
    }
  }
  SetPanel(1, QString::fromStdString(FormatImageSize(image_.width, image_.height)));
}

void TForm1::N502Click() {
  BinImage2x2();
  ShowLoadedImage();
}

void TForm1::BinAll1Click() {
  BatchOperation operation;
  operation.kind = BatchKind::BinAll;
  RunBatch(operation);
}

// The flip in X comes before the rotation; doing them in the other order gives a differently
// oriented image. The OBJECT row is then set and the image shown.
void TForm1::TSCTransform1Click() {
  if (!image_.loaded) return;
  FlipImageX();
  RotateImageLeft();
  SetObjectRow();
  ShowLoadedImage();
}

void TForm1::AplytoAll2Click() {
  BatchOperation operation;
  operation.kind = BatchKind::TscTransform;
  // The object name is read once, before the loop, so every file in the batch gets the same text.
  operation.objectText = Form2->ObjectName().toStdString();
  RunBatch(operation);
}

void TForm1::Removesmallandnegativevalues1Click() {
  if (!image_.loaded) return;
  HourglassCursor cursor;
  RemoveSmallAndNegative(image_.pixels);
  ShowPixelsChanged();
}

void TForm1::log1Click() {
  if (!image_.loaded) return;
  Log10Pixels(image_.pixels);
  ShowPixelsChanged();
}

// Reads the 25 Form4 entries as the kernel. The 2 fills the slot where the custom PSF passes
// psf.half, and 2*2+1 = 5 matches 25 entries.
void TForm1::Convolve1Click() {
  if (!ShowRequester(*Form4) || !image_.loaded) return;
  std::vector<float> kernel(25);
  for (int i = 0; i < 25; ++i) {
    const auto value = ParseTypedNumber(Form4->Edits[i]->text());
    // The first bad entry is reported and the command stops with the image unchanged.
    if (!value) {
      dialogs_->ShowMessage(this, "Error", NotANumberMessage(Form4->Edits[i]->text()));
      return;
    }
    kernel[i] = static_cast<float>(*value);
  }
  // Kept as a member because ConolvewithcustomPSF1Click reuses the last state of this checkbox.
  removeNegatives_ = Form4->CheckBox1->isChecked();
  {
    HourglassCursor cursor;
    image_.pixels = ConvolveImage(image_.pixels, kernel, image_.width, image_.height, removeNegatives_, 2);
  }
  SetPanel(3, "Convolved");
  ShowPixelsChanged();
}

void TForm1::GetPSF1Click() {
  if (!ShowRequester(*Form6) || !image_.loaded) return;
  // x, y and r must be whole numbers; the chained test below reports the first of them that is
  // not.
  const auto x = ParseTypedInteger(Form6->Edit1->text());
  const auto y = ParseTypedInteger(Form6->Edit2->text());
  const auto r = ParseTypedInteger(Form6->Edit3->text());
  if (!x || !y || !r) {
    const QLineEdit* bad = !x ? Form6->Edit1 : !y ? Form6->Edit2 : Form6->Edit3;
    dialogs_->ShowMessage(this, "Error", NotANumberMessage(bad->text()));
    return;
  }
  // Nothing is written when the box does not fit. For example, x=3 and r=5 on any image fails if
  // the box reaches past column 0.
  if (!PsfBoxInside(image_.width, image_.height, *x, *y, *r)) {
    dialogs_->ShowMessage(this, kMessageCaption,
                          QString("The PSF box of radius %1 around (%2, %3) does not lie inside the "
                                  "image of %4x%5 pixels; nothing was written.")
                              .arg(*r).arg(*x).arg(*y).arg(image_.width).arg(image_.height));
    return;
  }
  // The file name is the first word of Edit4. An empty name leads to the same "Unable to write"
  // message with an empty error text.
  const std::string name = FirstWord(Form6->Edit4->text().toStdString());
  std::string error;
  if (name.empty() ||
      !tellwyn::WriteFileAtomically(name, FormatPsfFile(image_.pixels, image_.width, *x, *y, *r), &error)) {
    dialogs_->ShowMessage(this, kMessageCaption,
                          "Unable to write the PSF file " + QString::fromStdString(name) + ": " +
                              QString::fromStdString(error));
    return;
  }
  SetPanel(3, "PSF printed.");
}

void TForm1::ConolvewithcustomPSF1Click() {
  if (!image_.loaded) return;
  std::string text;
  // Always reads psf.dat from the current directory. The kernel size comes from the file through
  // psf.half.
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
    HourglassCursor cursor;
    image_.pixels =
        ConvolveImage(image_.pixels, psf.kernel, image_.width, image_.height, removeNegatives_, psf.half);
  }
  SetPanel(3, "Convolved");
  ShowPixelsChanged();
}

// ---- slices, stars, marks ----------------------------------------------------

void TForm1::Xaxeslice1Click() {
  // Form5 is shared by both slice commands, so its label is set before each showing.
  Form5->Label1->setText("Fixed row:");
  if (!ShowRequester(*Form5) || !image_.loaded) return;
  const auto row = ParseTypedInteger(Form5->Edit1->text());
  if (!row) {
    dialogs_->ShowMessage(this, "Error", NotANumberMessage(Form5->Edit1->text()));
    return;
  }
  const std::string name = FirstWord(Form5->Edit2->text().toStdString());
  const std::string text = FormatRowSlice(image_.pixels, image_.width, image_.height, *row);
  // An empty name, empty slice text or a failed write ends the command with no message and no
  // panel text.
  if (name.empty() || text.empty() || !tellwyn::WriteFileAtomically(name, text)) return;
  SetPanel(3, "X-axis slice done.");
}

void TForm1::Yaxeslice1Click() {
  Form5->Label1->setText("Fixed column:");
  if (!ShowRequester(*Form5) || !image_.loaded) return;
  const auto column = ParseTypedInteger(Form5->Edit1->text());
  if (!column) {
    dialogs_->ShowMessage(this, "Error", NotANumberMessage(Form5->Edit1->text()));
    return;
  }
  const std::string name = FirstWord(Form5->Edit2->text().toStdString());
  const std::string text = FormatColumnSlice(image_.pixels, image_.width, image_.height, *column);
  if (name.empty() || text.empty() || !tellwyn::WriteFileAtomically(name, text)) return;
  SetPanel(3, "Y-axis slice done.");
}

// Count, box size and centre must be whole numbers; FWHM and peak may be any number.
void TForm1::Addartifitialstars1Click() {
  if (!ShowRequester(*Form6) || !image_.loaded) return;
  ArtificialStars stars;
  const auto count = ParseTypedInteger(Form6->Edit5->text());
  const auto fwhm = ParseTypedNumber(Form6->Edit6->text());
  const auto peak = ParseTypedNumber(Form6->Edit7->text());
  const auto bw = ParseTypedInteger(Form6->Edit8->text());
  const auto bh = ParseTypedInteger(Form6->Edit9->text());
  const auto cx = ParseTypedInteger(Form6->Edit10->text());
  const auto cy = ParseTypedInteger(Form6->Edit11->text());
  // The first field that is not a number at all is reported. If all seven parse as numbers, one of
  // the integer fields must hold a fraction, such as a count of "2.5", and the whole-number
  // message is shown.
  if (!count || !fwhm || !peak || !bw || !bh || !cx || !cy) {
    for (QLineEdit* e : {Form6->Edit5, Form6->Edit6, Form6->Edit7, Form6->Edit8, Form6->Edit9,
                         Form6->Edit10, Form6->Edit11}) {
      if (!ParseTypedNumber(e->text())) {
        dialogs_->ShowMessage(this, "Error", NotANumberMessage(e->text()));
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
  // Seeds rand with the current time, so each run places the stars differently; the generator
  // reaches the core as a lambda.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  const std::string log =
      AddArtificialStars(image_.pixels, image_.width, image_.height, stars, [] { return std::rand(); });
  std::string error;
  // A failed log write is reported, but the stars stay in the pixels and the display still
  // refreshes.
  if (!tellwyn::WriteFileAtomically("addstar.log", log, &error)) {
    dialogs_->ShowMessage(this, kMessageCaption,
                          "Unable to write addstar.log: " + QString::fromStdString(error));
  }
  SetPanel(3, "Artifitial stars added.");
  ShowPixelsChanged();
}

// Only the first chosen file is read, and a file that cannot be read ends the command silently.
// The circles are painted straight into bitmap_ in image pixel coordinates.
void TForm1::Markpointsfromfile1Click() {
  if (!image_.loaded) return;
  const QStringList names = dialogs_->GetOpenFileNames(
      this, "Open DAT file", ".", CaseInsensitiveFilter("DAT", {"DAT"}));
  if (names.isEmpty()) return;
  std::string text;
  if (!tellwyn::ReadWholeFile(ToPath(names.front()), text)) return;
  const std::vector<MarkPoint> points = ReadMarkPoints(text);
  {
    QPainter painter(&bitmap_);
    painter.setPen(QColor(Qt::blue));
    painter.setBrush(Qt::NoBrush);
    for (const MarkPoint& p : points) {
      const int left = static_cast<int>(p.x - 5);
      const int top = static_cast<int>(p.y - 5);
      const int right = static_cast<int>(p.x + 5);
      const int bottom = static_cast<int>(p.y + 5);
      // QRect's two-point form includes both corners, hence the -1. A point at (100,40) gives the
      // rectangle (95,35) to (104,44), a 10x10 circle.
      painter.drawEllipse(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
    }
  }
  // Sizes the image widget to the image times the zoom, for example 512 pixels at zoom 2 gives
  // 1024.
  Blat->setFixedSize(static_cast<int>(image_.width * display_.zoom),
                     static_cast<int>(image_.height * display_.zoom));
  Blat->update();
}

// Paints two crosses into bitmap_: a small blue one with arm 3 at the template and a red one with
// arm 20 at the mark. A cross at (10,20) with arm 3 has a horizontal line from x=7 to x=13.
void TForm1::DrawMarks() {
  QPainter painter(&bitmap_);
  painter.setBrush(Qt::NoBrush);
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

// Toggles the marks. Switching them on puts both the template and the mark at the last mouse
// position in display_, so the offset starts at zero. Either way the image is rendered again.
void TForm1::Setcurrentposition1Click() {
  if (marksOn_) {
    marksOn_ = false;
  } else {
    templateX_ = markX_ = display_.mouseX;
    templateY_ = markY_ = display_.mouseY;
    marksOn_ = true;
  }
  RenderImage();
}

// Moves the mark by one pixel per command; it does nothing while the marks are off.
void TForm1::MoveMark(float dx, float dy) {
  if (!marksOn_) return;
  markX_ += dx;
  markY_ += dy;
  RenderImage();
}

void TForm1::Moveleft1Click() { MoveMark(-1, 0); }
void TForm1::Moveright1Click() { MoveMark(1, 0); }
void TForm1::Moveup1Click() { MoveMark(0, -1); }
void TForm1::Movedown1Click() { MoveMark(0, 1); }

// The offsets are mark minus template. For example, template (100,50) and mark (103,48) give
// DELTA_X 3 and DELTA_Y -2. The header is saved at once.
void TForm1::Calculateoffset1Click() {
  if (!marksOn_ || !image_.loaded) return;
  std::vector<std::string> rows = Form2->Cards();
  // DELTA_Y is written first; because || short-circuits, a failure there skips DELTA_X, and Form2
  // is not updated in either case.
  if (!PutCardInHeader(rows, image_.cardCount, kDeltaYRow, DeltaYCard(markY_ - templateY_)) ||
      !PutCardInHeader(rows, image_.cardCount, kDeltaXRow, DeltaXCard(markX_ - templateX_))) {
    dialogs_->ShowMessage(this, kMessageCaption,
                          "The header has no rows 17 and 18 for DELTA_X and DELTA_Y.");
    return;
  }
  Form2->SetCards(rows, image_.cardCount);
  Save2Click();
}

// ---- header batch commands ----------------------------------------------------

void TForm1::KeywordCorrectionClick(KeywordRule rule) {
  // The rule comes from the action that was clicked. The object text is copied once for the whole
  // batch.
  BatchOperation operation;
  operation.kind = BatchKind::KeywordCorrection;
  operation.rule = rule;
  operation.objectText = Form2->ObjectName().toStdString();
  RunBatch(operation);
}

void TForm1::AddOBJECT1Click() {
  BatchOperation operation;
  operation.kind = BatchKind::AddObject;
  operation.objectText = Form2->ObjectName().toStdString();
  RunBatch(operation);
}

void TForm1::Savedoingnothing1Click() {
  BatchOperation operation;
  operation.kind = BatchKind::KepCamConvert;
  RunBatch(operation);
}

void TForm1::ALFOSCconvert1Click() {
  BatchOperation operation;
  operation.kind = BatchKind::AlfoscConvert;
  RunBatch(operation);
}

}  // namespace vantreel
