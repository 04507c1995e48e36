// Start-up state and the "Settings" page of the main window.
#include <QCheckBox>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "reducer/ui/reducer_about_box.h"
#include "reducer/ui/tests/fake_dialogs.h"
#include "reducer/ui/reducer_window.h"
#include "reducer/run/tests/test_field.h"
#include "reducer/ui/tests/window_helpers.h"

namespace {
namespace fs = std::filesystem;
using kestrune_test::Control;
using kestrune_test::FakeDialogs;
using kestrune_test::Invoke;
using kestrune_test::ScratchFolder;

// Fixture giving each test a fresh scratch base folder, a FakeDialogs that records requests and
// serves queued answers, and a window built over both. Members are destroyed in reverse order of
// declaration, so the window, which is given &dialogs and base's path, goes before either of them.
struct KestruneWindow : ::testing::Test {
  ScratchFolder base;
  FakeDialogs dialogs;
  std::unique_ptr<kestrune::ReducerWindow> form;
  // The window is built only after base exists, so its start-up work (such as making the APCs
  // folder checked below) lands in this test's own folder.
  void SetUp() override { form = std::make_unique<kestrune::ReducerWindow>(&dialogs, base.path()); }
  // Each accessor goes through Control, which records a non-fatal failure naming the widget when
  // no child has that object name, and then returns null.
  QLineEdit* edit(const char* name) { return Control<QLineEdit>(*form, name); }
  QCheckBox* check(const char* name) { return Control<QCheckBox>(*form, name); }
  QRadioButton* radio(const char* name) { return Control<QRadioButton>(*form, name); }
  QPushButton* button(const char* name) { return Control<QPushButton>(*form, name); }
};

// Checks the edit texts first, then that the same numbers reached the settings structs, so a wrong
// default shows whether the display or the stored value is off.
TEST_F(KestruneWindow, StartUpShowsTheDefaultsInControlOrder) {
  const std::pair<const char*, const char*> edits[] = {
      {"Edit9", "3.0"},    {"phEdit1", "3.0"}, {"Edit8", "6"},     {"phEdit6", "5.0"},  {"phEdit2", "6.0"},
      {"phEdit3", "10.0"}, {"phEdit4", "1.2"}, {"phEdit5", "4.0"}, {"phEdit8", "2.0"},  {"phEdit7", "56000"},
      {"Edit3", "13.8"},   {"idEdit3", "0.1"}, {"idEdit2", "20.0"}, {"idEdit4", "1.5"}, {"phEdit11", "2.0"},
      {"Edit11", "10"},    {"Edit10", "10"},   {"Edit12", "0.4"},
  };
  // Converted to std::string so a mismatch prints readable text next to the control name.
  for (const auto& [name, text] : edits) EXPECT_EQ(edit(name)->text().toStdString(), text) << name;

  const kestrune::PhotometrySettings p = form->photometrySettings();
  const kestrune::IdentificationSettings i = form->identificationSettings();
  const kestrune::RunOptions o = form->runOptions();
  // Same order as the edits table above, so got[k] pairs with edits[k]; for example Edit8 "6" is
  // psfFitRadius 6. The integer fields are widened to double so one loop checks them all.
  const std::vector<double> got = {p.fixedAperture,   p.apertureFactor, double(p.psfFitRadius), p.detectionThreshold,
                                   p.innerSkyRadius,  p.outerSkyRadius, p.minFwhm,              p.maxFwhm,
                                   p.expectedFwhm,    p.saturationLevel, i.pixelScale,          i.rotationStep,
                                   i.rotationRange,   i.calibrationBoxSize, i.crossIdRadius,    double(i.minCatalogStars),
                                   double(i.minCommonStars), i.maxError};
  // Must stay in step with both lists above; the size check that follows catches a missing entry
  // but not two swapped ones.
  const std::vector<double> want = {3.0, 3.0, 6, 5.0, 6.0, 10.0, 1.2, 4.0, 2.0, 56000, 13.8, 0.1, 20.0, 1.5, 2.0, 10, 10, 0.4};
  ASSERT_EQ(got.size(), want.size());
  // The 1e-6 tolerance lets float fields pass: for example 1.2f widened to double is 1.20000005,
  // off by about 5e-8.
  for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-6) << "field " << k;
  // Only flipX and autoAperture start at 1; the seven flags are compared as one vector so a
  // failure prints them all together.
  EXPECT_EQ((std::vector<int>{o.flipX, o.flipY, o.nameByImage, o.running, o.writeXyDat, o.convertToHjd, o.autoAperture}),
            (std::vector<int>{1, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(form->darkFrame().enabled, 0);
  EXPECT_EQ(form->flatField().enabled, 0);

  // "auto" aperture applied at start.
  EXPECT_TRUE(radio("RadioButton2")->isChecked());
  EXPECT_FALSE(radio("RadioButton1")->isChecked());
  // Auto aperture makes the aperture factor edit (phEdit1) live and greys the fixed aperture edit
  // (Edit9); the manual case later reverses this.
  EXPECT_TRUE(edit("phEdit1")->isEnabled());
  EXPECT_FALSE(edit("Edit9")->isEnabled());
  // Flip boxes both ticked, although flipY is 0: the y box has the opposite sense.
  EXPECT_TRUE(check("CheckBox1")->isChecked());
  EXPECT_TRUE(check("CheckBox2")->isChecked());
  // flRadioBut1 corresponds to nameByImage 0, as the step table in the next test shows.
  EXPECT_TRUE(radio("flRadioBut1")->isChecked());
  EXPECT_FALSE(radio("flRadioBut2")->isChecked());
  EXPECT_FALSE(check("CheckBox3")->isChecked());
  EXPECT_FALSE(check("CheckBox4")->isChecked());
  // Edit1 and Edit2 hold the flat and dark paths and BitBtn1 and BitBtn2 browse for them; all stay
  // disabled until their check box gets a file.
  for (const char* name : {"Edit1", "Edit2"}) EXPECT_FALSE(edit(name)->isEnabled()) << name;
  for (const char* name : {"BitBtn1", "BitBtn2"}) EXPECT_FALSE(button(name)->isEnabled()) << name;

  // The frame: caption, buttons, pages, size.
  EXPECT_EQ(form->windowTitle(), "Kestrune 0.93");
  EXPECT_EQ(button("StartButton")->text(), "&Reduce");
  // Reduce stays disabled until frames have been chosen with Open.
  EXPECT_FALSE(button("StartButton")->isEnabled());
  EXPECT_EQ(button("OpenButton")->text(), "&Open Image(s)");
  EXPECT_EQ(button("AboutButton")->text(), "&About");
  EXPECT_EQ(button("ExitButton")->text(), "&Exit");
  auto* pages = Control<QTabWidget>(*form, "PageControl1");
  ASSERT_EQ(pages->count(), 3);
  EXPECT_EQ(pages->tabText(0), "Settings");
  EXPECT_EQ(pages->tabText(1), "Results Log");
  EXPECT_EQ(pages->tabText(2), "APC Edit");
  EXPECT_EQ(pages->currentWidget()->objectName(), "TabSheet1");
  // Lower bounds only, since the style may add to the size; equal minimum and maximum sizes mean
  // the window cannot be resized.
  EXPECT_GE(form->width(), 614);
  EXPECT_GE(form->height(), 544);
  EXPECT_EQ(form->minimumSize(), form->maximumSize());  // not resizable
  EXPECT_EQ(Control<QProgressBar>(*form, "ProgBar")->value(), 0);
  // Folders: the APC folder is made under the base folder.
  EXPECT_TRUE(fs::is_directory(base.path() + "APCs"));
  EXPECT_EQ(form->folders().baseFolder, base.path());
  EXPECT_FALSE(form->tempFolder().isEmpty());
}

// Each step clicks a control and reads the option it drives through a lambda. Rows run in order
// from the start-up state: CheckBox2 starts ticked with flipY 0, so its first click unticks it and
// gives flipY 1, and its second restores 0.
TEST_F(KestruneWindow, FlagControlsSetTheirOptions) {
  struct Step {
    const char* control;
    std::function<int(const kestrune::RunOptions&)> field;
    int after;
  };
  const Step steps[] = {
      {"CheckBox2", [](const kestrune::RunOptions& o) { return o.flipY; }, 1},
      {"CheckBox2", [](const kestrune::RunOptions& o) { return o.flipY; }, 0},
      {"CheckBox1", [](const kestrune::RunOptions& o) { return o.flipX; }, 0},
      {"CheckBox1", [](const kestrune::RunOptions& o) { return o.flipX; }, 1},
      {"CheckBox3", [](const kestrune::RunOptions& o) { return o.writeXyDat; }, 1},
      {"CheckBox4", [](const kestrune::RunOptions& o) { return o.convertToHjd; }, 1},
      {"flRadioBut2", [](const kestrune::RunOptions& o) { return o.nameByImage; }, 1},
      {"flRadioBut1", [](const kestrune::RunOptions& o) { return o.nameByImage; }, 0},
      {"RadioButton1", [](const kestrune::RunOptions& o) { return o.autoAperture; }, 0},
      {"RadioButton2", [](const kestrune::RunOptions& o) { return o.autoAperture; }, 1},
  };
  // QAbstractButton covers both the check boxes and the radio buttons in the table.
  for (const Step& s : steps) {
    Control<QAbstractButton>(*form, s.control)->click();
    EXPECT_EQ(s.field(form->runOptions()), s.after) << s.control;
  }
  // Each radio button unchecks its partner.
  radio("flRadioBut2")->click();
  EXPECT_FALSE(radio("flRadioBut1")->isChecked());
  radio("RadioButton1")->click();
  EXPECT_FALSE(radio("RadioButton2")->isChecked());
  // Manual aperture swaps which edit is live: Edit9 (fixed aperture) on, phEdit1 (aperture factor)
  // off.
  EXPECT_TRUE(edit("Edit9")->isEnabled());
  EXPECT_FALSE(edit("phEdit1")->isEnabled());
}

// The exact-aperture check box sits in the aperture group, and gain and read noise can be edited
// only while it is ticked.
TEST_F(KestruneWindow, ExactApertureBoxWithGainAndReadNoise) {
  QCheckBox* box = check("ExactApertureCheckBox");
  EXPECT_EQ(box->text(), "exact aperture on the centroid");
  EXPECT_EQ(box->parentWidget()->objectName(), "GroupBoxAperture");
  // Off at start; gain and read noise show their defaults and wait for the mode.
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(form->runOptions().exactAperture, 0);
  EXPECT_EQ(edit("GainEdit")->text(), "1.0");
  EXPECT_EQ(edit("ReadNoiseEdit")->text(), "0.0");
  EXPECT_FALSE(edit("GainEdit")->isEnabled());
  EXPECT_FALSE(edit("ReadNoiseEdit")->isEnabled());

  box->click();
  EXPECT_EQ(form->runOptions().exactAperture, 1);
  EXPECT_TRUE(edit("GainEdit")->isEnabled());
  EXPECT_TRUE(edit("ReadNoiseEdit")->isEnabled());
  edit("GainEdit")->setText("2.4");
  edit("ReadNoiseEdit")->setText("9.5");
  EXPECT_FLOAT_EQ(form->photometrySettings().gain, 2.4f);
  EXPECT_FLOAT_EQ(form->photometrySettings().readNoise, 9.5f);
  // A text that does not convert keeps the value.
  edit("GainEdit")->setText("2,x");
  EXPECT_FLOAT_EQ(form->photometrySettings().gain, 2.4f);
  EXPECT_TRUE(edit("GainEdit")->property("numberInvalid").toBool());

  // A second click turns the mode off again and greys the gain edit, while the typed values stay
  // in place.
  box->click();
  EXPECT_EQ(form->runOptions().exactAperture, 0);
  EXPECT_FALSE(edit("GainEdit")->isEnabled());
}

// Edits of one kind read on every text change and those of another kind only on focus out, and a
// text that fails to convert never overwrites the stored number.
TEST_F(KestruneWindow, NumbersAreReadOnTheirEventsAndBadTextKeepsTheValue) {
  // A change event reads at once.
  edit("Edit3")->setText("2.05");
  EXPECT_DOUBLE_EQ(form->identificationSettings().pixelScale, 2.05);
  edit("Edit8")->setText("9");
  EXPECT_EQ(form->photometrySettings().psfFitRadius, 9);

  // Text that does not convert: the value stays, the field is marked.
  const std::pair<const char*, const char*> bad[] = {{"Edit3", "2.0x"}, {"Edit3", ""}, {"Edit8", "9.5"}};
  for (const auto& [name, text] : bad) {
    edit(name)->setText(text);
    EXPECT_TRUE(edit(name)->property("numberInvalid").toBool()) << name << " '" << text << "'";
    // The tooltip carries the reason, so the user sees it without a message box.
    EXPECT_FALSE(edit(name)->toolTip().isEmpty());
  }
  EXPECT_DOUBLE_EQ(form->identificationSettings().pixelScale, 2.05);
  EXPECT_EQ(form->photometrySettings().psfFitRadius, 9);
  // A valid text both takes effect and clears the invalid mark.
  edit("Edit3")->setText("1.5");
  EXPECT_FALSE(edit("Edit3")->property("numberInvalid").toBool());
  EXPECT_DOUBLE_EQ(form->identificationSettings().pixelScale, 1.5);
  EXPECT_TRUE(dialogs.messages.empty());  // marked quietly, no message box

  // Exit-only edits change nothing while typing, only when left.
  edit("phEdit2")->setText("7.5");
  EXPECT_FLOAT_EQ(form->photometrySettings().innerSkyRadius, 6.0f);
  // sendEvent delivers at once on this thread and does not take ownership, so one stack event
  // serves both edits.
  QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(edit("phEdit2"), &focusOut);
  EXPECT_FLOAT_EQ(form->photometrySettings().innerSkyRadius, 7.5f);
  edit("phEdit3")->setText("12");
  EXPECT_FLOAT_EQ(form->photometrySettings().outerSkyRadius, 10.0f);
  QCoreApplication::sendEvent(edit("phEdit3"), &focusOut);
  EXPECT_FLOAT_EQ(form->photometrySettings().outerSkyRadius, 12.0f);

  // Leaving the fixed-aperture edit reads the aperture factor.
  radio("RadioButton1")->click();
  edit("Edit9")->setText("4.5");
  EXPECT_FLOAT_EQ(form->photometrySettings().fixedAperture, 4.5f);
  // Signals are blocked so the new factor text is not read by phEdit1's own handler; the 3.0 that
  // follows proves it was not read.
  form->findChild<QLineEdit*>("phEdit1")->blockSignals(true);
  edit("phEdit1")->setText("2.5");
  edit("phEdit1")->blockSignals(false);
  EXPECT_FLOAT_EQ(form->photometrySettings().apertureFactor, 3.0f);
  // Leaving Edit9 reads phEdit1 as well, which is how the blocked 2.5 arrives.
  QCoreApplication::sendEvent(edit("Edit9"), &focusOut);
  EXPECT_FLOAT_EQ(form->photometrySettings().apertureFactor, 2.5f);
}

// The dark and flat check boxes open a file dialog when ticked; the tick holds only if a path is
// chosen.
TEST_F(KestruneWindow, CalibrationFrameDialogs) {
  // Cancel: unchecked and disabled.
  check("CheckBox6")->click();
  // No answer is queued, so the dialog acts as Cancel and the box falls back to unchecked.
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].title, "Open FITS");
  EXPECT_EQ(dialogs.requests[0].folder, ".");
  EXPECT_TRUE(dialogs.requests[0].filter.contains("*.FITS"));
  EXPECT_TRUE(dialogs.requests[0].filter.contains("*.fits"));
  EXPECT_FALSE(check("CheckBox6")->isChecked());
  EXPECT_EQ(form->darkFrame().enabled, 0);
  EXPECT_FALSE(edit("Edit2")->isEnabled());
  EXPECT_FALSE(button("BitBtn2")->isEnabled());

  // OK: the entry is enabled with the chosen path.
  dialogs.openFileAnswers = {"/data/dark.fits"};
  check("CheckBox6")->click();
  EXPECT_TRUE(check("CheckBox6")->isChecked());
  EXPECT_EQ(form->darkFrame().enabled, 1);
  EXPECT_EQ(form->darkFrame().path, "/data/dark.fits");
  EXPECT_EQ(edit("Edit2")->text(), "/data/dark.fits");
  EXPECT_TRUE(edit("Edit2")->isEnabled());
  EXPECT_TRUE(button("BitBtn2")->isEnabled());

  // Browse: replaces the path, Cancel keeps it.
  dialogs.openFileAnswers = {"/data/dark2.fits"};
  button("BitBtn2")->click();
  EXPECT_EQ(form->darkFrame().path, "/data/dark2.fits");
  EXPECT_EQ(edit("Edit2")->text(), "/data/dark2.fits");
  button("BitBtn2")->click();
  EXPECT_EQ(form->darkFrame().path, "/data/dark2.fits");

  // Unchecking: cleared and disabled; the path is kept but not used.
  check("CheckBox6")->click();
  EXPECT_EQ(form->darkFrame().enabled, 0);
  EXPECT_EQ(form->darkFrame().path, "/data/dark2.fits");
  EXPECT_TRUE(edit("Edit2")->text().isEmpty());
  EXPECT_FALSE(edit("Edit2")->isEnabled());

  // The flat field works the same way on its own entry.
  dialogs.openFileAnswers = {"/data/flat.fits"};
  check("CheckBox5")->click();
  EXPECT_EQ(form->flatField().enabled, 1);
  EXPECT_EQ(form->flatField().path, "/data/flat.fits");
  EXPECT_EQ(edit("Edit1")->text(), "/data/flat.fits");
  // The dark entry stays off: the two calibration entries do not affect each other.
  EXPECT_EQ(form->darkFrame().enabled, 0);
}

// openFilesAnswers holds one file list per dialog; the .zip entry is accepted, since the filter
// offers ZIP and zfit patterns.
TEST_F(KestruneWindow, OpenImagesEnablesReduceOnlyOnOk) {
  dialogs.openFilesAnswers = {{"/n/a.fits", "/n/b.zip"}};
  button("OpenButton")->click();
  ASSERT_EQ(dialogs.requests.size(), 1u);
  const FakeDialogs::Request& r = dialogs.requests[0];
  EXPECT_EQ(r.kind, "openFiles");
  EXPECT_EQ(r.title, "Open FITS file(s)");
  EXPECT_EQ(r.folder, ".");
  for (const char* pattern : {"*.FITS", "*.fits", "*.FIT", "*.fit", "*.FTS", "*.fts", "*.ZIP", "*.zip", "*.zfit"})
    EXPECT_TRUE(r.filter.contains(pattern)) << pattern;
  EXPECT_TRUE(r.filter.contains("All files (*)"));
  EXPECT_TRUE(button("StartButton")->isEnabled());
  EXPECT_EQ(form->selectedFrames(), (QStringList{"/n/a.fits", "/n/b.zip"}));
  // The queue is empty now, so this Open acts as Cancel, which disables Reduce again.
  button("OpenButton")->click();  // Cancel
  EXPECT_FALSE(button("StartButton")->isEnabled());
}

// The APC files are written after the window was built, so the list stays empty until Button2
// rescans the folder. Each file starts with a name, RA and Dec.
TEST_F(KestruneWindow, RegistryListIsSortedAndRefreshedOnDemand) {
  ASSERT_TRUE(kestrune_test::WriteFileBytes(base.path() + "APCs/a.apc", "Zeta  1h 0m 0s   2d 0m 0s\r\n"));
  ASSERT_TRUE(kestrune_test::WriteFileBytes(base.path() + "APCs/b.apc", "Alpha  3h 0m 0s  -4d30m 0s\r\n"));
  auto* list = Control<QListWidget>(*form, "ListBox1");
  EXPECT_EQ(list->count(), 0);  // made before the files existed
  button("Button2")->click();
  ASSERT_EQ(list->count(), 2);
  // The list box is sorted by name, while the registry keeps the order of the files it read.
  EXPECT_EQ(list->item(0)->text(), "Alpha");
  EXPECT_EQ(list->item(1)->text(), "Zeta");
  ASSERT_EQ(form->apcRegistry().size(), 2u);
  EXPECT_EQ(form->apcRegistry()[0].name, "Zeta");  // the registry keeps the listing order
  // "-4d30m 0s" gives -(4 + 30/60) = -4.5: the sign applies to the minutes as well.
  EXPECT_DOUBLE_EQ(form->apcRegistry()[1].dec, -4.5);
  // After a.apc is removed, the next refresh drops Zeta from the list.
  fs::remove(base.path() + "APCs/a.apc");
  button("Button2")->click();
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text(), "Alpha");
}

TEST_F(KestruneWindow, AboutBoxIsShownModally) {
  bool closedByOk = false;
  // The fake hands each modal dialog to onModal; invoking the OK slot by name closes it the way a
  // click would, and result() shows whether it was accepted.
  dialogs.onModal = [&](QDialog* dialog) {
    QMetaObject::invokeMethod(dialog, "onOkClicked");
    closedByOk = dialog->result() == QDialog::Accepted;
  };
  button("AboutButton")->click();
  ASSERT_EQ(dialogs.modals.size(), 1u);
  // qobject_cast gives null when the modal was some other kind of dialog, which the assertion that
  // follows catches.
  auto* about = qobject_cast<kestrune::ReducerAboutBox*>(dialogs.modals[0]);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->windowTitle(), "About");
  QStringList texts;
  // contains() matches whole label texts, so each expected string must be one label's full text.
  for (QLabel* label : about->findChildren<QLabel*>()) texts << label->text();
  for (const char* text : {"Kestrune", "Version 0.93", "for semi-automatic CCD image reduction"})
    EXPECT_TRUE(texts.contains(text)) << text;
  EXPECT_NE(about->findChild<QPushButton*>("OKButton"), nullptr);
  EXPECT_TRUE(closedByOk);
}

// Keys are sent to a child button rather than to the window; pressing Escape sets the abort flag,
// and only a real release clears it.
TEST_F(KestruneWindow, EscapeHeldSetsTheAbortFlag) {
  QWidget* target = button("AboutButton");
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  EXPECT_TRUE(form->abortFitFlag().load());
  // Auto-repeat releases while the key is held change nothing.
  QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, QString(), true);
  QCoreApplication::sendEvent(target, &repeatRelease);
  EXPECT_TRUE(form->abortFitFlag().load());
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &release);
  EXPECT_FALSE(form->abortFitFlag().load());
  // Other keys leave it alone.
  QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QCoreApplication::sendEvent(target, &other);
  EXPECT_FALSE(form->abortFitFlag().load());
}

// Star lists live in memory: closing the window leaves the base folder as it
// found it, even a file that happens to be called like the old star list.
TEST_F(KestruneWindow, ClosingLeavesTheBaseFolderAlone) {
  // A file named swap.tmp is planted in the base folder; closing the window must leave its bytes
  // unchanged.
  const std::string swap = base.path() + "swap.tmp";
  ASSERT_TRUE(kestrune_test::WriteFileBytes(swap, "stars"));
  form->show();
  // The Exit button closes the window, after which it is no longer visible.
  button("ExitButton")->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(kestrune_test::ReadFileBytes(swap), "stars");
}

}  // namespace
