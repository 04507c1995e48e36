// The image commands through the main window: the menu items, their
// enabling, the requesters, the batch loop over the file list, the marks,
// and the mends around display, saving, deleting and small images.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <fstream>

#include "common/ui/tests/closing_buttons_check.h"
#include "viewer/ui/display_control_dialog.h"
#include "viewer/core/header_cards.h"
#include "viewer/ui/header_window.h"
#include "viewer/ui/edit_line_dialog.h"
#include "viewer/ui/viewer_about_box.h"
#include "viewer/ui/requesters.h"
#include "viewer/tests/ui_test_support.h"
#include "viewer/core/viewer_image.h"

namespace vantreel_test {
namespace {

using vantreel::ViewerWindow;

// Writes a FITS file of 32-bit floats (BITPIX -32) with the given size and values, and a header of
// totalCards cards that includes the extra ones. Returns the path of the file.
std::filesystem::path MakeFrame(const std::filesystem::path& folder, const std::string& name,
                                int width, int height, const std::vector<double>& values,
                                int totalCards = 36, const std::vector<std::string>& extra = {}) {
  const auto file = folder / name;
  WriteFits(file, MakeHeader(-32, width, height, extra, totalCards), -32, values);
  return file;
}

// Returns count consecutive values from start: Ramp(3) is 1, 2, 3 and Ramp(15, 0) is 0 through 14.
std::vector<double> Ramp(int count, double start = 1) {
  std::vector<double> v;
  for (int i = 0; i < count; ++i) v.push_back(start + i);
  return v;
}

// Runs the current folder in `folder` for a test and restores it.
class CurrentFolder {
 public:
  // The PSF, slice and star commands write psf.dat, row.dat and addstar.log into the current
  // folder. The tests then read those files from the scratch folder.
  explicit CurrentFolder(const std::filesystem::path& folder) : previous_(QDir::currentPath()) {
    QDir::setCurrent(QString::fromStdString(folder.string()));
  }
  // Restoring in the destructor undoes the change even when an ASSERT leaves the test early.
  ~CurrentFolder() { QDir::setCurrent(previous_); }

 private:
  QString previous_;
};

// An answer for a requester: lets `fill` set its fields, then OK.
template <typename Requester>
std::function<int(QDialog&)> Fill(std::function<void(Requester&)> fill, QPoint* position = nullptr) {
  // The lambda copies fill and position, so the QPoint it writes to must outlive the answer. The
  // dynamic_cast to a reference throws std::bad_cast if a different dialog is shown.
  return [=](QDialog& dialog) {
    auto& window = dynamic_cast<Requester&>(dialog);
    // The position is read before fill runs, so it is where the window placed the requester.
    if (position) *position = window.pos();
    fill(window);
    return int(QDialog::Accepted);
  };
}

TEST_F(ViewerWindowTest, EveryMenuItemOfTheTableExists) {
  ViewerWindow& f = MakeWindow();
  struct Item {
    const char* name;
    const char* caption;
    const char* shortcut;
  };
  const Item items[] = {{"N502", "Binning 2x2", "Ctrl+B"},
                        {"BinAll1", "Bin All", ""},
                        {"Savedoingnothing1", "KepCam convert", ""},
                        {"ALFOSCconvert1", "ALFOSC convert", ""},
                        {"Removesmallandnegativevalues1", "Remove small and negative values", ""},
                        {"Devide2", "Devide by number", ""},
                        {"Add2", "Add number", ""},
                        {"Xaxeslice1", "X axis slice", ""},
                        {"Yaxeslice1", "Y axis slice", ""},
                        {"GetPSF1", "Get PSF", ""},
                        {"Convolve1", "Convolve", ""},
                        {"ConolvewithcustomPSF1", "Conolve with custom PSF", ""},
                        {"Markpointsfromfile1", "Mark points from file...", ""},
                        {"Addartifitialstars1", "Add artifitial stars", ""},
                        {"Scaleflatfield1", "Scale flat field", ""},
                        {"SubstractDark1", "Subtract Dark from Image", ""},
                        {"DevidebyFlat1", "Apply Flat to Image", ""},
                        {"ImagetoMasterDARK1", "Image to Master DARK", ""},
                        {"ImagetoMasterFLAT1", "Image to Master FLAT", ""},
                        {"Normalize1", "Normalize", ""},
                        {"Auto1", "Auto-Calibrate", ""},
                        {"AplytoAll1", "Apply to All", ""},
                        {"AddOBJECT1", "Add OBJECT", ""},
                        {"TSCTransform1", "TSC Transform", ""},
                        {"AplytoAll2", "Apply to All", ""},
                        {"log1", "log10", ""},
                        {"Popraw1", "Popraw", ""},
                        {"UH22timecorrection1", "UH22 time correction", ""},
                        {"Setcurrentposition1", "Set template position", "Ctrl+T"},
                        {"Calculateoffset1", "Calculate offset", "Shift+S"},
                        {"Moveleft1", "Move left", "Shift+Left"},
                        {"Moveright1", "Move right", "Shift+Right"},
                        {"Moveup1", "Move up", "Shift+Up"},
                        {"Movedown1", "Move down", "Shift+Down"}};
  // Object names and captions are compared exactly as listed. An empty shortcut string makes an
  // empty QKeySequence, so those items must carry no shortcut.
  for (const Item& i : items) {
    const QAction* a = f.findChild<QAction*>(i.name);
    ASSERT_NE(a, nullptr) << i.name;
    EXPECT_EQ(a->text(), i.caption) << i.name;
    EXPECT_EQ(a->shortcut(), QKeySequence(i.shortcut)) << i.name;
  }
  EXPECT_EQ(Menu(f, "Keywordcorrection1")->actions().size(), 16);  // 15 rules and log10
  EXPECT_EQ(Menu(f, "Calibrate1")->title(), "Calibrate");
  EXPECT_EQ(Menu(f, "SimpleMath1")->title(), "Simple Math");
  EXPECT_EQ(Menu(f, "Slice1")->title(), "Slice...");
  // the menu bar order: File, View, Image, Calibrate, About
  const auto bar = f.menuBar()->actions();
  // There are five top-level entries: Calibrate is the fourth and About... the last.
  ASSERT_EQ(bar.size(), 5);
  EXPECT_EQ(bar[3]->text(), "Calibrate");
  EXPECT_EQ(bar[4]->text(), "About...");
}

TEST_F(ViewerWindowTest, EnablingFollowsImageAndMasters) {
  const auto folder = ScratchFolder("ui-enabling");
  ViewerWindow& f = MakeWindow();
  const std::vector<QAction*> imageItems = {Action(f, "Convolve1"), Action(f, "GetPSF1"), Menu(f, "Slice1")->menuAction(), Action(f, "Devide2"),
                                            Action(f, "Add2"), Action(f, "ImagetoMasterDARK1"), Action(f, "ImagetoMasterFLAT1"),
                                            Action(f, "TSCTransform1"), Action(f, "N502"), Action(f, "Markpointsfromfile1")};
  const std::vector<QAction*> masterItems = {Action(f, "Auto1"), Action(f, "SubstractDark1"), Action(f, "DevidebyFlat1")};
  // Before any file is open, the image items and the master items are disabled. The batch items,
  // which work on the file list, are enabled.
  for (QAction* a : imageItems) EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  for (QAction* a : masterItems) EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  for (QAction* a : {Action(f, "BinAll1"), Action(f, "Normalize1"), Action(f, "AplytoAll1"), Action(f, "AddOBJECT1"), Action(f, "log1"), Action(f, "Scaleflatfield1")}) {
    EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
  }
  OpenFiles({MakeFrame(folder, "a.fts", 2, 2, {10, 20, 30, 40})});
  // An open image enables the image items but not the master ones.
  for (QAction* a : imageItems) EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
  for (QAction* a : masterItems) EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  // A master DARK alone enables Subtract Dark. Auto-Calibrate and Apply Flat also need the master
  // FLAT.
  f.onMakeMasterDarkTriggered();
  EXPECT_TRUE(Action(f, "SubstractDark1")->isEnabled());
  EXPECT_FALSE(Action(f, "Auto1")->isEnabled());
  EXPECT_FALSE(Action(f, "DevidebyFlat1")->isEnabled());
  f.onMakeMasterFlatTriggered();
  EXPECT_TRUE(Action(f, "DevidebyFlat1")->isEnabled());
  EXPECT_TRUE(Action(f, "Auto1")->isEnabled());
}

TEST_F(ViewerWindowTest, CalibrationCommandsAndTheirRefusals) {
  const auto folder = ScratchFolder("ui-calibration");
  const auto dark = MakeFrame(folder, "dark.fts", 2, 2, {10, 10, 10, 10});
  const auto flat = MakeFrame(folder, "flat.fts", 2, 2, {1, 0, 2, 1});
  const auto light = MakeFrame(folder, "light.fts", 2, 2, {7, 70010, 30, 110});
  const auto wide = MakeFrame(folder, "wide.fts", 3, 1, {1, 2, 3});
  ViewerWindow& f = MakeWindow();
  f.onCalibrateAllTriggered();  // no masters: refused with a message
  EXPECT_TRUE(LastMessage().contains("master DARK and a master FLAT")) << LastMessage().toStdString();
  // The four frames are opened as one list. The first becomes the master DARK, the second (its 0
  // turns into 1) becomes the master FLAT, and the third is calibrated.
  OpenFiles({dark, flat, light, wide});
  f.onMakeMasterDarkTriggered();
  f.onNextFileTriggered();
  f.onMakeMasterFlatTriggered();
  f.onNextFileTriggered();
  Child<QLineEdit>(HeaderOf(f), "LabeledEdit1")->setText("SA 98");
  // (7 - 10) clamps to 0, 70000 to 65535, (30 - 10) / 2 gives 10 and (110 - 10) / 1 gives 100. The
  // OBJECT text from the header window lands in card 18.
  f.onAutoCalibrateTriggered();
  EXPECT_EQ(f.Image().pixels, (std::vector<float>{0, 65535, 10, 100}));
  EXPECT_EQ(HeaderOf(f)->Card(18).trimmed(), "OBJECT  = 'SA 98'");
  f.onNextFileTriggered();  // 3 x 1: the masters do not fit
  const auto messages = dialogs.messages.size();
  // The 3x1 frame does not match the 2x2 masters: exactly one message is added, it names 2x2, and
  // the pixels are unchanged.
  f.onSubtractDarkTriggered();
  ASSERT_EQ(dialogs.messages.size(), messages + 1);
  EXPECT_TRUE(LastMessage().contains("2x2")) << LastMessage().toStdString();
  EXPECT_EQ(f.Image().pixels, (std::vector<float>{1, 2, 3}));
  // Normalize needs no master. The median of {1, 2, 3} is 2, so each pixel is multiplied by 10000
  // / 2 = 5000.
  f.onNormalizeTriggered();
  EXPECT_EQ(f.Image().pixels, (std::vector<float>{5000, 10000, 15000}));

  // Apply to All: every file calibrated without limits and saved; the one
  // of another size is named and left as it was
  const auto wideBefore = ReadBytes(wide);
  // light.fts is read back as -3, 70000, 10, 100, calibrated from its raw values. The in-memory
  // Auto-Calibrate result therefore was not written to it. The 3x1 file, normalised only in
  // memory, keeps its bytes.
  f.onCalibrateAllTriggered();
  EXPECT_TRUE(LastMessage().startsWith("Auto calibration aplied to all files.")) << LastMessage().toStdString();
  EXPECT_TRUE(LastMessage().contains(QString::fromStdString(wide.string())));
  EXPECT_EQ(ReadBytes(wide), wideBefore);
  vantreel::ViewerImage back;
  ASSERT_EQ(vantreel::LoadFitsIntoImage(light.string(), {}, back).status, vantreel::LoadStatus::Ok);
  EXPECT_EQ(back.pixels, (std::vector<float>{-3, 70000, 10, 100}));
}

// The buttons that close the requesters, the header line editor and the
// about box: named, the accepting one the default, each closing its dialog
// the right way.
TEST(DialogButtons, EachButtonIsNamedAndClosesItsDialog) {
  // The dialogs are widgets, so a QApplication must exist before any of them is constructed.
  EnsureApplication();
  vantreel::NumberRequester number;
  vantreel::KernelRequester kernel;
  vantreel::SliceRequester slice;
  vantreel::PsfRequester psf;
  vantreel::EditLineDialog editLine;
  vantreel::ViewerAboutBox about;
  // Each row gives the dialog, the button's object name, its caption, whether it is the default
  // button, and the result code it closes the dialog with.
  tellwyn::testing::ExpectClosingButtons({
      {&number, "Button1", "OK", true, QDialog::Accepted},
      {&number, "Button2", "Cancel", false, QDialog::Rejected},
      {&kernel, "Button1", "OK", true, QDialog::Accepted},
      {&kernel, "Button3", "Cancel", false, QDialog::Rejected},
      {&slice, "Button1", "OK", true, QDialog::Accepted},
      {&slice, "Button2", "Cancel", false, QDialog::Rejected},
      {&psf, "Button1", "Proceed", true, QDialog::Accepted},
      {&psf, "Button2", "Cancel", false, QDialog::Rejected},
      {&editLine, "Button1", "Apply", true, QDialog::Accepted},
      {&editLine, "Button2", "Cancel", false, QDialog::Rejected},
      {&about, "OKButton", "OK", true, QDialog::Accepted},
  });
}

TEST_F(ViewerWindowTest, NumberRequesterIsCentredAndKeepsItsText) {
  const auto folder = ScratchFolder("ui-number");
  ViewerWindow& f = MakeWindow();
  OpenFiles({MakeFrame(folder, "a.fts", 2, 1, {10, 20})});
  f.move(100, 50);
  QPoint shown;
  // Each modalAnswers entry answers the next modal dialog the window shows, in queue order.
  dialogs.modalAnswers.push_back(
      Fill<vantreel::NumberRequester>([](vantreel::NumberRequester& r) { Child<QLineEdit>(r, "Editor")->setText("2.5"); }, &shown));
  // 10 / 2.5 and 20 / 2.5 give 4 and 8.
  f.onDivideByNumberTriggered();
  EXPECT_EQ(f.Image().pixels, (std::vector<float>{4, 8}));
  EXPECT_EQ(f.PanelText(3), "Devided by 2.5.");
  const QRect main = f.frameGeometry();
  // The requester is centred on the main window's frame: left + width / 2 minus half the
  // requester's width, and the same for the top.
  EXPECT_EQ(shown, QPoint(main.left() + main.width() / 2 - Child<vantreel::NumberRequester>(f, "Form3")->width() / 2,
                          main.top() + main.height() / 2 - Child<vantreel::NumberRequester>(f, "Form3")->height() / 2));
  EXPECT_EQ(Child<vantreel::NumberRequester>(f, "Form3")->windowTitle(), "Requester");

  QString seen;
  // This answer only reads the field, so the requester must reopen showing 2.5 from the last use.
  // Add then applies it: 4 + 2.5 and 8 + 2.5.
  dialogs.modalAnswers.push_back(Fill<vantreel::NumberRequester>([&](vantreel::NumberRequester& r) { seen = Child<QLineEdit>(r, "Editor")->text(); }));
  f.onAddNumberTriggered();
  EXPECT_EQ(seen, "2.5");  // the text typed last time
  EXPECT_EQ(f.Image().pixels, (std::vector<float>{6.5f, 10.5f}));
  EXPECT_EQ(f.PanelText(3), "2.5 added to array.");

  dialogs.modalAnswers.push_back(Fill<vantreel::NumberRequester>([](vantreel::NumberRequester& r) { Child<QLineEdit>(r, "Editor")->setText("0"); }));
  f.onDivideByNumberTriggered();  // nothing happens
  // Dividing by 0 leaves the status text from the last command in place.
  EXPECT_EQ(f.PanelText(3), "2.5 added to array.");
  dialogs.modalAnswers.push_back(Fill<vantreel::NumberRequester>([](vantreel::NumberRequester& r) { Child<QLineEdit>(r, "Editor")->setText("0"); }));
  // Scale flat field refuses 0 and says so in the status bar.
  f.onScaleFlatTriggered();
  EXPECT_EQ(f.PanelText(3), "Cannot be 0.");
  dialogs.modalAnswers.push_back(Fill<vantreel::NumberRequester>([](vantreel::NumberRequester& r) { Child<QLineEdit>(r, "Editor")->setText("x1"); }));
  // Text that does not parse as a number is named in a message, and the pixels stay {6.5, 10.5}.
  f.onAddNumberTriggered();
  EXPECT_TRUE(LastMessage().contains("x1"));
  EXPECT_EQ(f.Image().pixels, (std::vector<float>{6.5f, 10.5f}));
}

TEST_F(ViewerWindowTest, KernelRequesterAndConvolution) {
  const auto folder = ScratchFolder("ui-convolve");
  ViewerWindow& f = MakeWindow();
  const std::vector<double> values = Ramp(49);
  OpenFiles({MakeFrame(folder, "a.fts", 7, 7, values)});
  // Form4 starts as an identity kernel: the centre field Edit13 holds 1.0, the others, such as
  // Edit1, hold 0.0, and no built-in kernel is chosen.
  EXPECT_EQ(Child<QLineEdit>(Child<vantreel::KernelRequester>(f, "Form4"), "Edit13")->text(), "1.0");
  EXPECT_EQ(Child<QLineEdit>(Child<vantreel::KernelRequester>(f, "Form4"), "Edit1")->text(), "0.0");
  EXPECT_EQ(Child<QComboBox>(Child<vantreel::KernelRequester>(f, "Form4"), "ComboBox1")->currentText(), "None");
  dialogs.modalAnswers.push_back(Fill<vantreel::KernelRequester>([](vantreel::KernelRequester&) {}));
  f.onConvolveTriggered();  // the identity
  EXPECT_EQ(f.PanelText(3), "Convolved");
  for (int q = 0; q < 49; ++q) {
    // For 7x7 with a 5x5 kernel the computed range is indices 16 through 32, and everything
    // outside it becomes 0.
    const bool inside = q >= 2 * 7 + 2 && q <= 5 * 7 - 3;
    EXPECT_EQ(f.Image().pixels[q], inside ? static_cast<float>(values[q]) : 0.0f) << q;
  }
  // Choosing built-in kernel 1 fills the fields from it and puts its centre weight 0.6 in Edit13.
  Child<vantreel::KernelRequester>(f, "Form4")->onKernelChosen(1);
  EXPECT_EQ(Child<QLineEdit>(Child<vantreel::KernelRequester>(f, "Form4"), "Edit13")->text(), "0.6");
  EXPECT_EQ(Child<QLineEdit>(Child<vantreel::KernelRequester>(f, "Form4"), "Edit2")->text(), "-0.11582");
  dialogs.modalAnswers.push_back(
      Fill<vantreel::KernelRequester>([](vantreel::KernelRequester& r) { Child<QCheckBox>(r, "CheckBox1")->setChecked(true); }));
  // With CheckBox1 ticked the window keeps RemoveNegatives set, and no pixel of the result is
  // below 0.
  f.onConvolveTriggered();
  EXPECT_TRUE(f.RemoveNegatives());
  for (float v : f.Image().pixels) EXPECT_GE(v, 0.0f);
}

TEST_F(ViewerWindowTest, PsfAndCustomPsfConvolution) {
  const auto folder = ScratchFolder("ui-psf");
  // CurrentFolder makes psf.dat appear in the scratch folder, where the test creates and reads it.
  CurrentFolder here(folder);
  ViewerWindow& f = MakeWindow();
  OpenFiles({MakeFrame(folder, "a.fts", 9, 9, Ramp(81))});
  const auto before = f.Image().pixels;
  f.onConvolveWithPsfTriggered();  // no psf.dat yet
  EXPECT_EQ(LastMessage(), "Cannot open PSF file.");
  // Edit1, Edit2 and Edit3 take the x, y and radius of the PSF box.
  auto psfAt = [](const char* x, const char* y, const char* r) {
    return Fill<vantreel::PsfRequester>([=](vantreel::PsfRequester& d) {
      Child<QLineEdit>(d, "Edit1")->setText(x);
      Child<QLineEdit>(d, "Edit2")->setText(y);
      Child<QLineEdit>(d, "Edit3")->setText(r);
    });
  };
  dialogs.modalAnswers.push_back(psfAt("4", "1", "2"));  // leaves the image at the top
  f.onGetPsfTriggered();
  // A box that does not fit is refused with a message, and no psf.dat is written.
  EXPECT_TRUE(LastMessage().contains("does not lie inside")) << LastMessage().toStdString();
  EXPECT_FALSE(std::filesystem::exists(folder / "psf.dat"));
  dialogs.modalAnswers.push_back(psfAt("4", "4", "2"));
  // At (4, 4) with radius 2 the box covers 2..6 of the 9x9 image. The file gets the 31 lines of a
  // radius-2 PSF, and the image itself is not changed.
  f.onGetPsfTriggered();
  EXPECT_EQ(f.PanelText(3), "PSF printed.");
  std::ifstream psf(folder / "psf.dat");
  int lines = 0;
  for (std::string line; std::getline(psf, line);) ++lines;
  EXPECT_EQ(lines, 31);
  EXPECT_EQ(f.Image().pixels, before);
  f.onConvolveWithPsfTriggered();
  EXPECT_EQ(f.PanelText(3), "Convolved");
  EXPECT_NE(f.Image().pixels, before);

  // A truncated psf.dat (side 3, one weight) is reported as ending early, and the convolved image
  // is kept as it was.
  std::ofstream(folder / "psf.dat") << "3\n0 0 1\n";
  const auto convolved = f.Image().pixels;
  f.onConvolveWithPsfTriggered();
  EXPECT_TRUE(LastMessage().contains("ends early")) << LastMessage().toStdString();
  EXPECT_EQ(f.Image().pixels, convolved);
}

TEST_F(ViewerWindowTest, SlicesStarsAndBinning) {
  const auto folder = ScratchFolder("ui-slices");
  CurrentFolder here(folder);
  ViewerWindow& f = MakeWindow();
  // The 5x3 frame holds y * 5 + x, so row 1 runs 5 to 9.
  OpenFiles({MakeFrame(folder, "a.fts", 5, 3, Ramp(15, 0))});
  dialogs.modalAnswers.push_back(Fill<vantreel::SliceRequester>([](vantreel::SliceRequester& d) {
    Child<QLineEdit>(d, "Edit1")->setText("1");
    // Only the first word of Edit2 is used as the file name, so the slice goes to row.dat.
    Child<QLineEdit>(d, "Edit2")->setText("row.dat  ignored");
  }));
  f.onXSliceTriggered();
  EXPECT_EQ(Child<QLabel>(Child<vantreel::SliceRequester>(f, "Form5"), "Label1")->text(), "Fixed row:");
  EXPECT_EQ(f.PanelText(3), "X-axis slice done.");
  std::ifstream row(folder / "row.dat");
  std::string first;
  std::getline(row, first);
  // The first line of row.dat is column 0 and its value 5, the pixel at (0, 1).
  EXPECT_EQ(first, "   0        5.000000");
  dialogs.modalAnswers.push_back(Fill<vantreel::SliceRequester>([](vantreel::SliceRequester& d) { Child<QLineEdit>(d, "Edit1")->setText("4"); }));
  // Both slices use the same Form5. The label switches to Fixed column:, while Edit2 still holds
  // the text from the last use.
  f.onYSliceTriggered();
  EXPECT_EQ(Child<QLabel>(Child<vantreel::SliceRequester>(f, "Form5"), "Label1")->text(), "Fixed column:");
  EXPECT_EQ(Child<QLineEdit>(Child<vantreel::SliceRequester>(f, "Form5"), "Edit2")->text(), "row.dat  ignored");  // kept from the last use
  EXPECT_EQ(f.PanelText(3), "Y-axis slice done.");

  dialogs.modalAnswers.push_back(Fill<vantreel::PsfRequester>([](vantreel::PsfRequester& d) {
    Child<QLineEdit>(d, "Edit5")->setText("1");
    Child<QLineEdit>(d, "Edit8")->setText("0");
    Child<QLineEdit>(d, "Edit9")->setText("0");
    Child<QLineEdit>(d, "Edit10")->setText("2");
    Child<QLineEdit>(d, "Edit11")->setText("1");
  }));
  // With these entries the pixel at (2, 1), which held 7, gains 5000, and the first line of
  // addstar.log begins with that position.
  f.onAddStarsTriggered();
  EXPECT_EQ(f.PanelText(3), "Artifitial stars added.");
  EXPECT_EQ(f.Image().pixels[1 * 5 + 2], 5007.0f);
  std::ifstream log(folder / "addstar.log");
  std::string line;
  std::getline(log, line);
  EXPECT_EQ(line.substr(0, 4), "2 1 ");

  // TSC Transform: the axes exchanged, the axis cards and the OBJECT card set
  const std::vector<float> before = f.Image().pixels;
  Child<QLineEdit>(HeaderOf(f), "LabeledEdit1")->setText("NGC 1");
  // The 5x3 image becomes 3x5. NAXIS1 in card 3 is rewritten, OBJECT from the header field goes to
  // card 18, and panel 1 shows 3x5. A second transform restores the pixels.
  f.onTscTransformTriggered();
  ASSERT_EQ(f.Image().width, 3);
  ASSERT_EQ(f.Image().height, 5);
  // New index 4 * 3 + 1 is (1, 4), and old index 1 * 5 + 4 is (4, 1).
  EXPECT_EQ(f.Image().pixels[4 * 3 + 1], before[1 * 5 + 4]);  // (x, y) holds the old (y, x)
  EXPECT_EQ(HeaderOf(f)->Card(3), QString::fromStdString(vantreel::NaxisCard(1, 3)));
  EXPECT_EQ(HeaderOf(f)->Card(18), "OBJECT  = 'NGC 1'");
  EXPECT_EQ(f.PanelText(1), "3x5");
  f.onTscTransformTriggered();
  EXPECT_EQ(f.Image().pixels, before);

  // Binning the restored 5x3 image gives 2x1 and rewrites both axis cards, 3 and 4, and the size
  // panel.
  f.onBin2x2Triggered();
  EXPECT_EQ(f.Image().width, 2);
  EXPECT_EQ(f.Image().height, 1);
  EXPECT_EQ(f.PanelText(1), "2x1");
  EXPECT_EQ(HeaderOf(f)->Card(3), QString::fromStdString(vantreel::NaxisCard(1, 2)));
  EXPECT_EQ(HeaderOf(f)->Card(4), QString::fromStdString(vantreel::NaxisCard(2, 1)));
}

TEST_F(ViewerWindowTest, KeywordCorrectionWalksTheListAndNamesRefusedFiles) {
  const auto folder = ScratchFolder("ui-keywords");
  std::vector<std::string> extra(6, "COMMENT");
  // MakeHeader puts five cards before the extra ones, so after six COMMENT cards, DATE-OBS and
  // TIME-OBS fall on rows 11 and 12.
  extra.push_back("DATE-OBS= '2008-07-10'");  // row 11
  extra.push_back("TIME-OBS= '21:34:56'");    // row 12
  const auto good = MakeFrame(folder, "good.fts", 2, 1, {1, 2}, 36, extra);
  const auto small = folder / "small.fts";
  {
    // a header of 12 cards cannot exist on disk; a 36-card one with END at
    // row 5 and DATE-OBS nowhere still has rows 11 and 12 (blank)
    WriteFits(small, MakeHeader(-32, 2, 1, {}, 36), -32, {1, 2});
  }
  ViewerWindow& f = MakeWindow();
  OpenFiles({good, small});
  // DateToDateObs runs over every file in the list. In good.fts, row 11 becomes DATE-OBS with the
  // date and time joined by T.
  f.onKeywordCorrectionTriggered(vantreel::KeywordRule::DateToDateObs);
  EXPECT_TRUE(LastMessage().startsWith("Done for all files.")) << LastMessage().toStdString();
  vantreel::ViewerImage back;
  const auto loaded = vantreel::LoadFitsIntoImage(good.string(), {}, back);
  EXPECT_EQ(loaded.cards[11], vantreel::PadCard("DATE-OBS= '2008-07-10T21:34:56'"));
  EXPECT_EQ(f.Files().index, 1);  // the last file stays loaded

  // ALFOSC convert needs 108 cards: both files are refused and named
  const auto goodBefore = ReadBytes(good);
  // Both files have 36 cards, fewer than ALFOSC convert needs, so each is named in the closing
  // message and good.fts keeps its bytes.
  f.onAlfoscConvertTriggered();
  EXPECT_TRUE(LastMessage().startsWith("All ALFOSC converted."));
  EXPECT_TRUE(LastMessage().contains(QString::fromStdString(good.string())));
  EXPECT_TRUE(LastMessage().contains(QString::fromStdString(small.string())));
  EXPECT_EQ(ReadBytes(good), goodBefore);

  Child<QLineEdit>(HeaderOf(f), "LabeledEdit1")->setText("M 31");
  // Add OBJECT writes the header field's text to card 18 of every file, small.fts included.
  f.onAddObjectTriggered();
  EXPECT_EQ(LastMessage(), "OBJECT keyword added to all files.");
  const auto withObject = vantreel::LoadFitsIntoImage(small.string(), {}, back);
  EXPECT_EQ(withObject.cards[18], vantreel::PadCard("OBJECT  = 'M 31'"));

  // KepCam convert turns ShortHeader on and leaves good.fts with 36 cards.
  f.onKepCamConvertTriggered();
  EXPECT_EQ(LastMessage(), "All kepcam converted.");
  EXPECT_TRUE(f.ShortHeader());
  EXPECT_EQ(vantreel::LoadFitsIntoImage(good.string(), {}, back).cards.size(), 36u);
}

TEST_F(ViewerWindowTest, TemplateMarksAndCalculateOffset) {
  const auto folder = ScratchFolder("ui-marks");
  ViewerWindow& f = MakeWindow();
  // A uniform 40x40 frame lets the coloured crosses be told apart from the image.
  const auto file = MakeFrame(folder, "a.fts", 40, 40, std::vector<double>(1600, 100.0));
  OpenFiles({file});
  f.onCalculateOffsetTriggered();  // no marks: nothing
  EXPECT_TRUE(dialogs.messages.empty());
  // The mouse at (10.5, 20.5) becomes template and mark (10, 20) when Set template position turns
  // the marks on.
  f.onPictureMouseMoved(10.5, 20.5);
  f.onSetTemplateTriggered();
  EXPECT_TRUE(f.MarksOn());
  EXPECT_EQ(f.TemplateX(), 10.0f);
  EXPECT_EQ(f.MarkY(), 20.0f);
  // Three moves right and two moves up put the mark at (13, 18), so moving up lowers y.
  for (int i = 0; i < 3; ++i) f.onMoveRightTriggered();
  f.onMoveUpTriggered();
  f.onMoveUpTriggered();
  EXPECT_EQ(f.Bitmap().pixel(10 - 3, 20), qRgb(0, 0, 255));  // blue cross at the template, arm 3
  EXPECT_NE(f.Bitmap().pixel(10 - 4, 20), qRgb(0, 0, 255));
  EXPECT_EQ(f.Bitmap().pixel(13 + 20, 18), qRgb(255, 0, 0));  // red cross at the mark, arm 20
  // Calculate offset writes mark minus template into the file without a message: DELTA_X = 13 - 10
  // = 3.0 in card 16 and DELTA_Y = 18 - 20 = -2.0 in card 17. The file must still pass fitsverify.
  f.onCalculateOffsetTriggered();
  EXPECT_TRUE(dialogs.messages.empty()) << LastMessage().toStdString();
  vantreel::ViewerImage back;
  const auto loaded = vantreel::LoadFitsIntoImage(file.string(), {}, back);
  EXPECT_EQ(loaded.cards[16], vantreel::PadCard("DELTA_X =                  3.0"));
  EXPECT_EQ(loaded.cards[17], vantreel::PadCard("DELTA_Y =                 -2.0"));
  std::string report;
  EXPECT_EQ(FitsverifyErrors(file, report), 0) << report;
  // Set template position again turns the marks off. Moves are then ignored, and the mark stays at
  // x 13.
  f.onSetTemplateTriggered();
  EXPECT_FALSE(f.MarksOn());
  f.onMoveLeftTriggered();
  EXPECT_EQ(f.MarkX(), 13.0f);  // without marks the moves do nothing
}

TEST_F(ViewerWindowTest, MarkPointsDrawsCirclesAtTheFilePositions) {
  const auto folder = ScratchFolder("ui-mark-points");
  ViewerWindow& f = MakeWindow();
  OpenFiles({MakeFrame(folder, "a.fts", 30, 30, std::vector<double>(900, 100.0))});
  const auto dat = folder / "stars.DAT";
  // Each line of the DAT file gives x and y. The point (11, 12) is drawn as a blue circle of
  // radius 5, so its left edge is column 6 and its top is row 7.
  std::ofstream(dat) << "  11   12\n";
  dialogs.openAnswers.push_back({QString::fromStdString(dat.string())});
  f.onMarkPointsTriggered();
  EXPECT_EQ(dialogs.lastOpenTitle, "Open DAT file");
  auto blueIn = [&](int x0, int x1, int y0, int y1) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        if (f.Bitmap().pixel(x, y) == qRgb(0, 0, 255)) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(blueIn(6, 6, 10, 14));    // left edge of a circle of radius 5 round (11, 12)
  EXPECT_TRUE(blueIn(9, 13, 7, 7));     // its top
  EXPECT_FALSE(blueIn(9, 13, 10, 14));  // nothing inside
  EXPECT_FALSE(blueIn(0, 4, 0, 29));    // nothing left of it
  f.RenderImage();                      // the next render removes the circles
  EXPECT_FALSE(blueIn(0, 29, 0, 29));
}

TEST_F(ViewerWindowTest, DisplayControlWorksUnderADecimalCommaLocale) {
  const auto folder = ScratchFolder("ui-locale");
  // The saved QLocale holds the old default, which the last line restores for the tests that
  // follow. Under German, numbers are shown with a decimal comma. Apply must read that text back,
  // within the rounding of the shown digits, and must accept a point as well.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  ViewerWindow& f = MakeWindow();
  OpenFiles({MakeFrame(folder, "a.fts", 4, 4, Ramp(16, 0.25))});
  const QString shown = Child<QLineEdit>(DisplayControlOf(f), "LabeledEdit2")->text();
  EXPECT_TRUE(shown.contains(',')) << shown.toStdString();
  const float max = f.Display().displayMax;
  Child<QPushButton>(DisplayControlOf(f), "BitBtn1")->click();  // Apply without typing
  EXPECT_TRUE(dialogs.messages.empty()) << LastMessage().toStdString();
  EXPECT_NEAR(f.Display().displayMax, max, 0.006);
  Child<QLineEdit>(DisplayControlOf(f), "LabeledEdit2")->setText("20.5");  // a point is understood too
  Child<QPushButton>(DisplayControlOf(f), "BitBtn1")->click();
  EXPECT_EQ(f.Display().displayMax, 20.5f);
  QLocale::setDefault(saved);
}

TEST_F(ViewerWindowTest, BlankPixelsAreLeftOutOfTheRangeAndDrawnBlack) {
  const auto folder = ScratchFolder("ui-nan");
  ViewerWindow& f = MakeWindow();
  std::vector<double> values = Ramp(16, 100);
  // NaN at index 5, (1, 1), and infinity at index 6, (2, 1), are kept out of the display range, so
  // the minimum stays finite. Both are drawn black, while ordinary pixels such as (3, 3) are not.
  values[5] = std::nan("");
  values[6] = INFINITY;
  OpenFiles({MakeFrame(folder, "a.fts", 4, 4, values)});
  EXPECT_TRUE(std::isfinite(f.Display().displayMin));
  EXPECT_GT(f.Display().displayMax, f.Display().displayMin);
  EXPECT_EQ(qGray(f.Bitmap().pixel(1, 1)), 0);
  EXPECT_EQ(qGray(f.Bitmap().pixel(2, 1)), 0);
  EXPECT_GT(qGray(f.Bitmap().pixel(3, 3)), 0);
  EXPECT_FALSE(Child<QLineEdit>(DisplayControlOf(f), "LabeledEdit1")->text().contains("nan"));
}

TEST_F(ViewerWindowTest, SavingToSixteenBitsClipsAndSaysHowMany) {
  const auto folder = ScratchFolder("ui-clip");
  ViewerWindow& f = MakeWindow();
  // Saving as 16 bits clips 34440.6 to 32767 and -40000 to -32768 and keeps 5. Both the message
  // and the status panel report the 2 clipped pixels, and the file is read back with astropy.
  OpenFiles({MakeFrame(folder, "a.fts", 3, 1, {34440.6, 5, -40000})});
  const auto out = folder / "short.fts";
  // saveAnswers supplies the name the save dialog would return.
  dialogs.saveAnswers.push_back(QString::fromStdString(out.string()));
  f.onSaveAs16Triggered();
  EXPECT_TRUE(LastMessage().contains("2 pixels outside the 16-bit range were clipped.")) << LastMessage().toStdString();
  EXPECT_TRUE(f.PanelText(3).contains("2 pixels")) << f.PanelText(3).toStdString();
  bool ok = false;
  EXPECT_EQ(AstropyPixels({out}, ok)[0], (std::vector<double>{32767, 5, -32768}));
}

TEST_F(ViewerWindowTest, DeleteMovesToTheTrashAndSaysSo) {
  const auto folder = ScratchFolder("ui-trash");
  const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
  // XDG_DATA_HOME points the trash at folder/data. The file must move to Trash/files, with a
  // matching .trashinfo in Trash/info, and the user is not asked.
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString((folder / "data").string()));
  const auto file = MakeFrame(folder, "a.fts", 2, 1, {1, 2});
  ViewerWindow& f = MakeWindow();
  OpenFiles({file});
  f.onDeleteTriggered();
  EXPECT_EQ(LastMessage(), "     File deleted.     ");
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(std::filesystem::exists(folder / "data" / "Trash" / "files" / "a.fts"));
  EXPECT_TRUE(std::filesystem::exists(folder / "data" / "Trash" / "info" / "a.fts.trashinfo"));
  EXPECT_TRUE(dialogs.questions.empty());
  EXPECT_TRUE(f.windowTitle().endsWith("(deleted)")) << f.windowTitle().toStdString();
  EXPECT_TRUE(f.PanelText(3).startsWith("Deleted: "));

  // no trash to be had: the user is asked first, and No keeps the file
  qputenv("XDG_DATA_HOME", "/proc/no-trash-here");
  const auto other = MakeFrame(folder, "b.fts", 2, 1, {1, 2});
  OpenFiles({other});
  // No trash can be made under /proc, so deleting asks first. No keeps the file and gives Unable
  // to delete file.; Yes removes it.
  dialogs.questionAnswers.push_back(false);
  f.onDeleteTriggered();
  EXPECT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(LastMessage(), "Unable to delete file.");
  EXPECT_TRUE(std::filesystem::exists(other));
  dialogs.questionAnswers.push_back(true);
  f.onDeleteTriggered();
  EXPECT_EQ(LastMessage(), "     File deleted.     ");
  EXPECT_FALSE(std::filesystem::exists(other));
  // The environment variable is restored for the tests that follow.
  qputenv("XDG_DATA_HOME", savedDataHome);
}

TEST_F(ViewerWindowTest, SmallImageKeepsMenuAndStatusReadable) {
  const auto folder = ScratchFolder("ui-small");
  ViewerWindow& f = MakeWindow();
  // A 20x21 image alone would give a tiny window. The window must still be wide enough for the
  // whole menu bar, at least 340 wide and at least 200 high.
  OpenFiles({MakeFrame(folder, "a.fts", 20, 21, Ramp(420))});
  f.show();
  EXPECT_GE(f.width(), f.menuBar()->sizeHint().width());
  EXPECT_GE(f.width(), 200 + 90 + 50);
  EXPECT_GE(f.height(), 200);
  f.hide();
}

}  // namespace
}  // namespace vantreel_test
