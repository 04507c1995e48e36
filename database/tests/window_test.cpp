// The database window driven headless: loading and the grid, the light
// curve and its read-out, the charts' read-outs, the options, the editing
// commands, adding observations and the AoV search with its Cancel.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <cmath>
#include <memory>
#include <random>

#include "common/ui/tests/closing_buttons_check.h"
#include "database/ui/aov_options_dialog.h"
#include "database/core/dbe_file.h"
#include "database/ui/field_chart.h"
#include "database/ui/grid_table_model.h"
#include "database/ui/light_curve_image.h"
#include "database/ui/morvane_about_box.h"
#include "database/ui/morvane_window.h"
#include "database/ui/number_edit.h"
#include "database/ui/options_dialog.h"
#include "database/ui/period_page.h"
#include "database/ui/remove_sporadic_dialog.h"
#include "database/tests/scripted_morvane_dialogs.h"
#include "database/tests/test_support.h"
#include "database/tests/window_controls.h"

// Readable QStrings in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::Child;
using testing::MakeDatabase;
using testing::PhtStar;
using testing::PhtText;
using testing::ReadText;
using testing::ScriptedDialogs;
using testing::StarFixture;
using testing::TempFolder;
using testing::WriteText;

// Makes one QApplication for the whole binary on the first call. The offscreen platform is used
// unless QT_QPA_PLATFORM is already set, and argc and argv are static because QApplication keeps
// referring to them while it lives.
void EnsureApplication() {
  static QApplication* application = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "morvane_ui_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)application;
}

// Child fails the calling test for a missing or duplicate name instead of returning null.
QAction* Action(const QObject& window, const char* name) { return Child<QAction>(window, name); }

// An edit of one of the window's dialogs.
QLineEdit* Edit(const QObject& window, const char* dialog, const char* name) {
  return Child<QLineEdit>(Child<QDialog>(window, dialog), name);
}

// The frame around the light curve, whose title is the curve's caption
// (the dialogs have group boxes of the same name).
QGroupBox* LightCurveBox(const QObject& window) {
  // The search is limited to TabSheet1; a search of the whole window would meet several GroupBox1
  // and throw.
  return Child<QGroupBox>(Child<QWidget>(window, "TabSheet1"), "GroupBox1");
}

// Ten stars seen in 3 observations, ra descending with the index so the
// grid order differs from the index order; star 9 misses observation 1.
PhotometryDatabase TenStars() {
  // Star i has base 10 + 0.5i and cells base, base + 0.2 and base + 0.1. Star 9 (base 14.5) keeps
  // 14.5 and 14.8, with mean 14.65, RA 5.05 h and Dec -0.16°. Star 4 is the only variable. Since
  // RA falls with the index, grid row r holds star 10 - r.
  std::vector<StarFixture> stars;
  for (int i = 0; i < 10; ++i) {
    const float base = 10.0f + 0.5f * i;
    StarFixture s{5.5 - 0.05 * i, -0.25 + 0.01 * i, {{0, base}, {1, base + 0.2f}, {2, base + 0.1f}}, i == 4 ? 1 : 0};
    if (i == 9) s.cells = {{0, base}, {2, base + 0.3f}};
    stars.push_back(s);
  }
  return MakeDatabase("V_TEN", {3000.0, 3010.5, 3045.5}, stars);
}

// Each test gets its own temporary folders and scripted dialogs, and a window made on demand by
// MakeForm.
class MorvaneWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    // The folders lie in a fresh temporary folder, so each test starts without databases or
    // exports.
    folders = {dir.path() / "DBEs", dir.path() / "VARIABLES"};
  }
  void TearDown() override {
    // The window is destroyed first. The default locale goes back to C because one test switches
    // to German and later tests type '.' decimals.
    form.reset();
    QLocale::setDefault(QLocale::c());
  }

  MorvaneWindow& MakeForm() {
    form = std::make_unique<MorvaneWindow>(&dialogs, folders);
    // A no-op, so the Exit entry cannot quit the application that every test shares.
    form->quitApplication = [] {};
    form->show();
    return *form;
  }

  fs::path WriteDatabase(const PhotometryDatabase& db, const std::string& name = "V_TEN.dbe") {
    fs::create_directories(folders.dbeFolder);
    fs::path path = folders.dbeFolder / name;
    testing::RecordingSink sink;
    // Saved with default settings. A failed save fails the calling test, but the path is still
    // returned.
    EXPECT_TRUE(SaveDatabase(path, db, DatabaseSettings(), sink));
    return path;
  }

  void Load(const fs::path& path) {
    // Queues the path as the open dialog's next answer, then runs the load command as the menu
    // would.
    dialogs.openAnswers.push_back(QString::fromStdString(path.string()));
    form->onLoadDatabaseTriggered();
  }

  // GridRowCount includes the title row, so it is one more than the Qt model's rowCount (11
  // against 10 for TenStars).
  int GridRows() const { return form->GridModel()->GridRowCount(); }
  int GridColumns() const { return form->GridModel()->GridColumnCount(); }
  QString GridText(int row, int column) const { return form->GridModel()->GridText(row, column); }

  // Answers the next modal form by running `fill` on it and pressing OK.
  template <class Form>
  void AnswerWith(std::function<void(Form&)> fill, int result = QDialog::Accepted) {
    // The answer runs later, when the window opens its next modal dialog, so fill and result are
    // captured by value. A dialog of another type skips fill but still returns result.
    dialogs.modalAnswers.push_back([fill, result](QDialog& dialog) {
      Form* f = dynamic_cast<Form*>(&dialog);
      if (f && fill) fill(*f);
      return result;
    });
  }

  // dir is declared first and form last, so on destruction the window goes first and the temporary
  // folder is removed last.
  TempFolder dir;
  MorvaneFolders folders;
  ScriptedDialogs dialogs;
  std::unique_ptr<MorvaneWindow> form;
};

// The menu commands that need a loaded database, and those always at hand.
const char* const kDatabaseEntries[] = {"PrintDVSM1", "AoF1", "Savedatabase1", "Removesporadicobjects1",
                                        "Redrawgrid1"};
const char* const kAlwaysEntries[] = {"Opendatabase1", "DataGrid1", "Exit1", "Add1", "Options1", "Exportaspht1",
                                      "exportmulticolor1", "About1", "PrintLCtofile1", "Removestarfomdatabase1",
                                      "Removeupperpoints1", "Removelowerpoints1"};

// Checks what a shown or unshown database means for the menu entries, the three data pages and
// DatabaseShown; Removecell1 is expected to be disabled in both states.
void ExpectShownState(MorvaneWindow& f, bool shown) {
  for (const char* name : kDatabaseEntries) EXPECT_EQ(Action(f, name)->isEnabled(), shown) << name;
  for (const char* name : kAlwaysEntries) EXPECT_TRUE(Action(f, name)->isEnabled()) << name;
  EXPECT_FALSE(Action(f, "Removecell1")->isEnabled());
  for (const char* page : {"TabSheet1", "TabSheet2", "TabSheet3"})
    EXPECT_EQ(Child<QWidget>(f, page)->isEnabled(), shown) << page;
  EXPECT_EQ(f.DatabaseShown(), shown);
}

// The closing buttons of the small dialogs: names, captions, which one is
// the default, and that each closes its dialog the right way.
TEST(DialogButtons, EachButtonIsNamedAndClosesItsDialog) {
  EnsureApplication();
  // The dialogs are built on their own, outside any window, so their buttons are checked without a
  // database.
  OptionsDialog options;
  AovOptionsDialog aov;
  RemoveSporadicDialog removeSporadic;
  MorvaneAboutBox about;
  tellwyn::testing::ExpectClosingButtons({
      {&options, "OkButton", "&OK", true, QDialog::Accepted},
      {&options, "CancelButton", "&Cancel", false, QDialog::Rejected},
      {&aov, "GoButton", "&GO!", true, QDialog::Accepted},
      {&aov, "CancelButton", "&Cancel", false, QDialog::Rejected},
      // Removing loses data, so Cancel is the default there.
      {&removeSporadic, "RemoveButton", "Remove", false, QDialog::Accepted},
      {&removeSporadic, "CancelButton", "Cancel", true, QDialog::Rejected},
      {&about, "OKButton", "OK", true, QDialog::Accepted},
  });
}

TEST_F(MorvaneWindowTest, StartsResetWithItsFoldersAndRegistry) {
  // A folder with a .dbe name is not listed, while an empty V_A.dbe file is, under its name
  // without the extension.
  fs::create_directories(folders.dbeFolder / "sub.dbe");
  WriteText(folders.dbeFolder / "V_A.dbe", "");
  MorvaneWindow& f = MakeForm();
  EXPECT_EQ(f.windowTitle(), "Morvane");
  ExpectShownState(f, false);
  EXPECT_EQ(Child<QTabWidget>(f, "PageControl")->currentIndex(), 0);
  EXPECT_TRUE(fs::is_directory(folders.variablesFolder));
  ASSERT_EQ(f.Registry().size(), 1u);
  EXPECT_EQ(f.Registry()[0].name, "V_A");
  // An empty 20 by 20 grid stands before any database is loaded.
  EXPECT_EQ(GridRows(), 20);
  EXPECT_EQ(GridColumns(), 20);
  // Plain-key shortcuts.
  EXPECT_EQ(Action(f, "Opendatabase1")->shortcut(), QKeySequence(Qt::Key_L));
  EXPECT_EQ(Action(f, "AoF1")->shortcut(), QKeySequence(Qt::Key_V));
  EXPECT_EQ(Action(f, "Options1")->shortcut(), QKeySequence(Qt::Key_O));
  // Nothing to read before a light curve was drawn.
  f.onLightCurveMouseMoved(100, 40);
  EXPECT_EQ(f.PanelText(5), "");
  // Default texts before any load: a minimum of 15 data points and a maximum period of 500.0.
  EXPECT_EQ(Edit(f, "OptionsForm", "LabeledEdit1")->text(), "15");
  EXPECT_EQ(Edit(f, "AoVForm", "LabeledEdit5")->text(), "500.0");
}

TEST_F(MorvaneWindowTest, LoadShowsTheGridCaptionAndLightCurve) {
  fs::path path = WriteDatabase(TenStars());
  MorvaneWindow& f = MakeForm();
  Load(path);
  // The open dialog starts in the DBE folder.
  EXPECT_EQ(dialogs.lastOpenFolder.toStdString(), folders.dbeFolder.string());
  EXPECT_EQ(f.windowTitle(), QString("Morvane - V_TEN - ") + QString::fromStdString(path.string()));
  ExpectShownState(f, true);
  // minDataPoints = 3 / 2 = 1: every star shown.
  EXPECT_EQ(f.Settings().minDataPoints, 1);
  EXPECT_EQ(Edit(f, "OptionsForm", "LabeledEdit1")->text(), "1");
  EXPECT_EQ(Edit(f, "OptionsForm", "LabeledEdit3")->text(), "0.0000");
  EXPECT_EQ(GridColumns(), 7);
  // Eleven rows are the title row and ten stars; seven columns are four fixed ones and three
  // observations.
  EXPECT_EQ(GridRows(), 11);
  EXPECT_TRUE(f.GridModel()->Grid()->HasFixedRow());
  EXPECT_EQ(f.GridModel()->rowCount(), 10);
  EXPECT_EQ(Child<QTableView>(f, "Grid")->horizontalHeader()->sectionSize(0), 128);
  EXPECT_EQ(Child<QTableView>(f, "Grid")->horizontalHeader()->sectionSize(4), 75);
  // The star names stay in place while the other columns scroll.
  auto* names = Child<QTableView>(f, "FrozenColumn");
  // The frozen view shows column 0 only, at the grid's width of 128 pixels.
  for (int c = 0; c < 7; ++c) EXPECT_EQ(names->isColumnHidden(c), c != 0) << c;
  EXPECT_EQ(names->columnWidth(0), 128);
  const QString titles[] = {"Star Name", "Mean Mag", "Sigma Mag", "Variability", "1) 3000.000", "2) 3010.500",
                            "3) 3045.500"};
  for (int c = 0; c < 7; ++c) EXPECT_EQ(GridText(0, c), titles[c]);
  EXPECT_EQ(f.GridModel()->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "1) 3000.000");
  // Row 1 is the star of the smallest ra: index 9, without observation 2.
  EXPECT_EQ(GridText(1, 0), "1) 050300-000936");
  EXPECT_EQ(GridText(1, 1), "14.6500");
  EXPECT_EQ(GridText(1, 5), "");
  // Row 6 holds star 4, the variable; other rows show a single blank.
  EXPECT_EQ(GridText(6, 3), "VARIABLE");
  EXPECT_EQ(GridText(7, 3), " ");
  EXPECT_EQ(f.PanelText(1), "VAR: 1");
  EXPECT_EQ(f.PanelText(3), "VIS: 10");
  // 9 stars × 3 cells, plus the 2 cells of star 9, make 29.
  EXPECT_EQ(f.PanelText(6), "NCELLS: 29");
  // The light curve of row 1 is drawn at once.
  ASSERT_TRUE(f.CurrentLightCurve());
  EXPECT_EQ(f.CurrentLightCurve()->star, 9);
  EXPECT_EQ(LightCurveBox(f)->title(),
            "050300-000936 * Data points: 2 * Time covered: 45.5 days * Max amplitude: 0.3 mag");
  const QImage& bitmap = Child<LightCurveImage>(f, "Image1")->Bitmap();
  const int w = bitmap.width(), h = bitmap.height();
  EXPECT_EQ(f.CurrentLightCurve()->scale.width, w);
  // The earliest, brightest point's dot at (10, 15); the latest, faintest at (W - 10, H - 15).
  EXPECT_EQ(qGray(bitmap.pixel(10, 16)), 0);
  EXPECT_EQ(qGray(bitmap.pixel(w - 10, h - 14)), 0);
  EXPECT_EQ(qGray(bitmap.pixel(w / 2, h / 2)), 255);
  f.onLightCurveMouseMoved(10, 15);
  // Reading back the top-left dot gives the earliest time and the brightest magnitude.
  EXPECT_EQ(f.PanelText(5), " JD: 3000.0000   Mag: 14.5000");
}

TEST_F(MorvaneWindowTest, SelectingRowsRedrawsOrKeepsTheCurve) {
  PhotometryDatabase db = TenStars();
  fs::path path = WriteDatabase(db);
  MorvaneWindow& f = MakeForm();
  Load(path);
  // Clicking a cell of grid row 3 (model row 2) draws its star (index 7).
  Child<QTableView>(f, "Grid")->setCurrentIndex(f.GridModel()->index(2, 4));
  EXPECT_EQ(f.SelectedRow(), 3);
  EXPECT_EQ(f.SelectedColumn(), 4);
  EXPECT_EQ(f.CurrentLightCurve()->star, 7);
  EXPECT_TRUE(LightCurveBox(f)->title().startsWith("050900-001048 * Data points: 3"));
  // The header row has no star: white picture, caption and star stay.
  f.onGridCellSelected(1, 0);
  EXPECT_EQ(f.CurrentLightCurve()->star, 7);
  EXPECT_TRUE(LightCurveBox(f)->title().startsWith("050900-001048"));
  // With no star on that row, the picture is cleared to white, while the last drawn star and its
  // caption remain.
  EXPECT_EQ(Child<LightCurveImage>(f, "Image1")->Bitmap().pixelColor(10, 15), QColor(Qt::white));
}

TEST_F(MorvaneWindowTest, LoadFailureKeepsWhatWasShown) {
  fs::path path = WriteDatabase(TenStars());
  MorvaneWindow& f = MakeForm();
  Load(path);
  const QString caption = f.windowTitle();
  // A failed load leaves the title, path and grid of the earlier database.
  Load(dir.path() / "missing.dbe");
  EXPECT_TRUE(dialogs.HasMessage("I/O Error!", "Could not open database file for loading"));
  EXPECT_EQ(f.windowTitle(), caption);
  EXPECT_EQ(f.DatabasePath().toStdString(), path.string());
  EXPECT_EQ(GridRows(), 11);
  // Cancelled dialog: nothing happens.
  const size_t messages = dialogs.messages.size();
  // With no queued answer, the open dialog counts as cancelled: no message and no load.
  f.onLoadDatabaseTriggered();
  EXPECT_EQ(dialogs.messages.size(), messages);
}

TEST_F(MorvaneWindowTest, ChartReadoutsAndMarks) {
  PhotometryDatabase db = TenStars();
  fs::path path = WriteDatabase(db);
  MorvaneWindow& f = MakeForm();
  Load(path);
  f.onFieldMapMouseMoved(5.25, -0.5);
  // 5.25 h reads 05h15m00s, and -0.5° reads -00°30'00''.
  EXPECT_EQ(f.PanelText(5), QString::fromUtf8(" RA: 05h15m00s   Dec: -00\u00b030'00''"));
  f.onVariabilityDiagramMouseMoved(12.3456, 0.0123);
  // Both values are read out with three decimals.
  EXPECT_EQ(f.PanelText(5), " Mean Mag: 12.346 mag  Sigma Mag: 0.012 mag");
  // A real mouse move over the field map reads the coordinates under the pointer.
  Child<QTabWidget>(f, "PageControl")->setCurrentIndex(1);
  QApplication::processEvents();
  const ChartMark& mark = Child<FieldChart>(f, "RChart1")->Picture().marks.front();
  const QPointF p = Child<FieldChart>(f, "RChart1")->PixelOf(mark.x, mark.y);
  // Moved from elsewhere first: a pointer already at the place gives no event.
  QTest::mouseMove(Child<FieldChart>(f, "RChart1"), QPoint(2, 2));
  QApplication::processEvents();
  QTest::mouseMove(Child<FieldChart>(f, "RChart1"), p.toPoint());
  QApplication::processEvents();
  // The first mark lies at star 0's RA, 5.5 h = 05h30m.
  EXPECT_TRUE(f.PanelText(5).startsWith(" RA: 05h30m")) << f.PanelText(5).toStdString();
  // The field map's axis runs with RA increasing to the left, the variable in red.
  EXPECT_TRUE(Child<FieldChart>(f, "RChart1")->Abscissa()->rangeReversed());
  EXPECT_EQ(Child<FieldChart>(f, "RChart1")->Abscissa()->label(), "RA [h]");
  EXPECT_EQ(Child<FieldChart>(f, "RChart2")->Ordinate()->label(), "Sigma Mag [mag]");
  EXPECT_EQ(Child<FieldChart>(f, "RChart1")->Picture().marks.size(), 10u);
  // There are ten marks, one per shown star, and the last one is red: the variable.
  EXPECT_TRUE(Child<FieldChart>(f, "RChart1")->Picture().marks.back().red);
  // The variability diagram's sigma axis starts at 0.
  EXPECT_DOUBLE_EQ(Child<FieldChart>(f, "RChart2")->Picture().y.left, 0.0);
}

TEST_F(MorvaneWindowTest, OptionsWithoutDatabaseChangeSettingsOnly) {
  MorvaneWindow& f = MakeForm();
  AnswerWith<OptionsDialog>([](OptionsDialog& o) {
    Child<QLineEdit>(o, "LabeledEdit1")->setText("7");
    Child<QLineEdit>(o, "LabeledEdit2")->setText("3.5");
    Child<QLineEdit>(o, "LabeledEdit3")->setText("-1.5");
    Child<QCheckBox>(o, "CheckBox1")->setChecked(false);
  });
  f.onOptionsTriggered();
  // Without a database, the new values only reach the settings: nothing is drawn, and the grid
  // keeps its empty 20 rows.
  EXPECT_EQ(f.Settings().minDataPoints, 7);
  EXPECT_FLOAT_EQ(f.Settings().matchRadius, 3.5f);
  EXPECT_FLOAT_EQ(f.Settings().magnitudeOffset, -1.5f);
  EXPECT_FALSE(f.Settings().exportHjd);
  EXPECT_EQ(GridRows(), 20);  // nothing drawn
  EXPECT_EQ(f.PanelText(3), "");
  // Cancel changes nothing; an edit without a number is reported and changes nothing.
  AnswerWith<OptionsDialog>([](OptionsDialog& o) { Child<QLineEdit>(o, "LabeledEdit1")->setText("9"); },
                           QDialog::Rejected);
  f.onOptionsTriggered();
  EXPECT_EQ(f.Settings().minDataPoints, 7);
  AnswerWith<OptionsDialog>([](OptionsDialog& o) {
    Child<QLineEdit>(o, "LabeledEdit1")->setText("9");
    Child<QLineEdit>(o, "LabeledEdit2")->setText("");
  });
  // One bad field rejects the whole dialog, so the valid 9 typed into LabeledEdit1 is not taken
  // either.
  f.onOptionsTriggered();
  EXPECT_TRUE(dialogs.HasMessage("Morvane", "'' is not a valid floating point value."));
  EXPECT_EQ(f.Settings().minDataPoints, 7);
}

TEST_F(MorvaneWindowTest, OptionsWithDatabaseRedrawWithTheOffset) {
  fs::path path = WriteDatabase(TenStars());
  MorvaneWindow& f = MakeForm();
  Load(path);
  // Captured before the change, to compare against the redrawn charts.
  const double x0 = Child<FieldChart>(f, "RChart2")->Picture().marks[0].x;
  const auto marks0 = Child<FieldChart>(f, "RChart1")->Picture().marks;
  AnswerWith<OptionsDialog>([](OptionsDialog& o) { Child<QLineEdit>(o, "LabeledEdit3")->setText("0.5"); });
  f.onOptionsTriggered();
  // Observation 1's cell is 14.5 + 0.5 = 15.0. The sigma of 14.5 and 14.8 is 0.15 × √2 ≈ 0.2121
  // with or without the offset.
  EXPECT_EQ(GridText(1, 1), "15.1500");  // star 9: 14.65 + 0.5
  EXPECT_EQ(GridText(1, 4), "15.0000");
  EXPECT_EQ(GridText(1, 2), "0.2121");   // sigmas carry no offset
  // The diagram's x values are mean magnitudes, so they move with the offset.
  EXPECT_NEAR(Child<FieldChart>(f, "RChart2")->Picture().marks[0].x, x0 + 0.5, 1e-6);
  // The field map's dot sizes use magnitudes without offset.
  ASSERT_EQ(Child<FieldChart>(f, "RChart1")->Picture().marks.size(), marks0.size());
  const auto& marks = Child<FieldChart>(f, "RChart1")->Picture().marks;
  for (size_t i = 0; i < marks0.size(); ++i) EXPECT_EQ(marks[i].kind, marks0[i].kind) << i;
  // A higher threshold hides star 9 (two cells) and renumbers the rows.
  AnswerWith<OptionsDialog>([](OptionsDialog& o) { Child<QLineEdit>(o, "LabeledEdit1")->setText("3"); });
  // Star 9 has two cells, fewer than 3, so it is hidden and every row below moves up.
  f.onOptionsTriggered();
  EXPECT_EQ(GridRows(), 10);
  // Star 8's Dec, -0.25 + 0.08, lands just under -0.17 in double arithmetic, so its seconds read
  // 11 rather than 12.
  EXPECT_EQ(GridText(1, 0), "1) 050600-001011");
  // Star 8 has cells 14.0, 14.2 and 14.1, so its mean of 14.1 plus the offset of 0.5 gives 14.6.
  EXPECT_EQ(GridText(1, 1), "14.6000");  // star 8: 14.1 + 0.5
  EXPECT_EQ(f.PanelText(3), "VIS: 9");
  EXPECT_EQ(f.PanelText(4), "TOT: 10");
  // The field map drops the hidden star as well.
  EXPECT_EQ(Child<FieldChart>(f, "RChart1")->Picture().marks.size(), 9u);
}

TEST_F(MorvaneWindowTest, NumberFieldsTakeOnlyTheirKeys) {
  MorvaneWindow& f = MakeForm();
  struct Case {
    QLineEdit* edit;
    const char* typed;
    const char* result;
  };
  // Each edit keeps only its allowed keys. The offset takes one minus and one point ("-1.5-.2" →
  // "-1.52"), the second field takes no minus, integer fields take digits only, and a comma is
  // refused under the C locale.
  const Case cases[] = {
      {Edit(f, "OptionsForm", "LabeledEdit3"), "-1.5", "-1.5"},
      {Edit(f, "OptionsForm", "LabeledEdit3"), "-1.5-.2", "-1.52"},
      {Edit(f, "OptionsForm", "LabeledEdit2"), "-2.5.1x", "2.51"},
      {Edit(f, "OptionsForm", "LabeledEdit1"), "1a5.", "15"},
      {Edit(f, "RemSporForm", "RSEdit1"), "3,4", "34"},
      {Edit(f, "AoVForm", "LabeledEdit6"), "2.5", "25"},
      {Edit(f, "AoVForm", "LabeledEdit7"), "0.7.5", "0.75"},
  };
  for (const Case& c : cases) {
    c.edit->clear();
    QTest::keyClicks(c.edit, c.typed);
    EXPECT_EQ(c.edit->text(), c.result) << c.edit->objectName().toStdString() << " " << c.typed;
  }
  // A second minus is refused wherever the caret stands.
  Edit(f, "OptionsForm", "LabeledEdit3")->setText("1.5");
  Edit(f, "OptionsForm", "LabeledEdit3")->setCursorPosition(0);
  // The minus is typed at position 0, yet the second one is refused because the text already holds
  // one.
  QTest::keyClicks(Edit(f, "OptionsForm", "LabeledEdit3"), "--");
  EXPECT_EQ(Edit(f, "OptionsForm", "LabeledEdit3")->text(), "-1.5");
}

TEST_F(MorvaneWindowTest, DecimalCommaLocaleInTheAovDialog) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  MorvaneWindow& f = MakeForm();
  AovOptionsDialog& aov = *Child<AovOptionsDialog>(f, "AoVForm");
  EXPECT_EQ(Child<QLineEdit>(aov, "LabeledEdit4")->text(), "0,1");
  EXPECT_EQ(Child<QLineEdit>(aov, "LabeledEdit5")->text(), "500,0");
  EXPECT_EQ(Edit(f, "OptionsForm", "LabeledEdit2")->text(), "2,5");
  Child<QLineEdit>(aov, "LabeledEdit4")->clear();
  // Under German the decimal separator is ',', and '.' is refused.
  QTest::keyClicks(Child<QLineEdit>(aov, "LabeledEdit4"), "0.0,05");  // the '.' is refused
  EXPECT_EQ(Child<QLineEdit>(aov, "LabeledEdit4")->text(), "00,05");
  Child<QLineEdit>(aov, "LabeledEdit7")->clear();
  QTest::keyClicks(Child<QLineEdit>(aov, "LabeledEdit7"), "0,25");
  QString error;
  auto options = aov.ReadOptions(&error);
  ASSERT_TRUE(options) << error.toStdString();
  EXPECT_DOUBLE_EQ(options->minPeriod, 0.05);
  EXPECT_DOUBLE_EQ(options->maxPeriod, 500.0);
  EXPECT_DOUBLE_EQ(options->threshold, 0.25);
  EXPECT_DOUBLE_EQ(options->accuracy, 0.1);
  // The false-alarm limit: 1 is off, below 1 a second condition.
  EXPECT_EQ(Child<QLineEdit>(aov, "LabeledEdit8")->text(), "1,0");
  // A false-alarm limit of 1 reads as no limit; a value below 1 sets one.
  EXPECT_FALSE(options->maxFap);
  Child<QLineEdit>(aov, "LabeledEdit8")->clear();
  QTest::keyClicks(Child<QLineEdit>(aov, "LabeledEdit8"), "0,01");
  options = aov.ReadOptions(&error);
  ASSERT_TRUE(options && options->maxFap);
  EXPECT_DOUBLE_EQ(*options->maxFap, 0.01);
  // A C-locale text is not a number here.
  Child<QLineEdit>(aov, "LabeledEdit1")->setText("0.1");
  EXPECT_FALSE(aov.ReadOptions(&error));
  EXPECT_EQ(error, "'0.1' is not a valid floating point value.");
}

TEST_F(MorvaneWindowTest, RemoveAboveAndBelowAtTheMousePosition) {
  // One star with five cells: 11.0 12.0 11.5 13.0 12.0.
  PhotometryDatabase db = MakeDatabase(
      "V_PTS", {1.0, 2.0, 3.0, 4.0, 5.0},
      {{5.0, 0.0, {{0, 11.0f}, {1, 12.0f}, {2, 11.5f}, {3, 13.0f}, {4, 12.0f}}}, {6.0, 0.0, {{0, 9.0f}, {4, 9.5f}}}});
  fs::path path = WriteDatabase(db, "V_PTS.dbe");
  const std::string before = ReadText(path);
  MorvaneWindow& f = MakeForm();
  Load(path);
  ASSERT_EQ(f.CurrentLightCurve()->star, 0);
  const int h = f.CurrentLightCurve()->scale.height;
  // The top row (Y = 15) is the brightest magnitude: nothing lies above it.
  f.onLightCurveMouseMoved(50, 15);
  f.onRemoveAboveTriggered();
  EXPECT_EQ(f.Database().counts[0], 5);
  // Half-way (12.0): "Remove below" takes the 13.0 only.
  f.onLightCurveMouseMoved(50, 15 + (h - 30) / 2);
  const float limit = LightCurveMagnitudeAt(f.CurrentLightCurve()->scale, f.LastMouseY());
  ASSERT_TRUE(limit >= 12.0f && limit < 13.0f) << limit;
  // Only the 13.0 cell lies fainter than the limit.
  f.onRemoveBelowTriggered();
  EXPECT_EQ(f.Database().counts[0], 4);
  EXPECT_TRUE(dialogs.messages.empty());
  // The picture is redrawn with the new scale; the grid row shows the new mean.
  const QString caption = LightCurveBox(f)->title();
  // The new mean is (11.0 + 12.0 + 11.5 + 12.0) / 4 = 11.625 and the amplitude is 12.0 - 11.0 = 1.
  // Column 7 is observation index 3, whose cell is gone.
  EXPECT_TRUE(caption.contains("Data points: 4 ") && caption.contains("amplitude: 1 mag"));
  EXPECT_EQ(GridText(1, 1), "11.6250");
  EXPECT_EQ(GridText(1, 7), "");
  // From the top again, "Remove below" stops at two points with its message.
  f.onLightCurveMouseMoved(50, 15);
  // From the top row every remaining point lies below, yet removal stops with two points left and
  // a message.
  f.onRemoveBelowTriggered();
  EXPECT_EQ(f.Database().counts[0], 2);
  EXPECT_TRUE(dialogs.HasMessage("Message", "Only two points left. Can't remove them!"));
  // The other star keeps its two cells.
  EXPECT_EQ(f.Database().counts[1], 2);
  // Nothing reaches the file before "Save".
  EXPECT_EQ(ReadText(path), before);
  f.onSaveDatabaseTriggered();
  EXPECT_NE(ReadText(path), before);
}

TEST_F(MorvaneWindowTest, RemoveStarAsksAndRenumbers) {
  fs::path path = WriteDatabase(TenStars());
  MorvaneWindow& f = MakeForm();
  Load(path);
  // Column 1, row 3.
  f.onGridCellSelected(1, 3);
  const QString row4 = GridText(4, 0);
  // The first answer refuses, so the star count stays 10 while the question is still recorded.
  dialogs.questionAnswers.push_back(false);
  f.onRemoveStarTriggered();
  EXPECT_EQ(f.Database().StarCount(), 10);
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(dialogs.questions[0].caption, "Message");
  EXPECT_EQ(dialogs.questions[0].text, "Do you really want to remove the star from the database?");
  dialogs.questionAnswers.push_back(true);
  f.onRemoveStarTriggered();
  EXPECT_EQ(f.Database().StarCount(), 9);
  EXPECT_EQ(GridRows(), 10);
  // The star below moves up to row 3 under the same name with a new number.
  EXPECT_EQ(GridText(3, 0).mid(3), row4.mid(3));
  EXPECT_TRUE(GridText(3, 0).startsWith("3) "));
  EXPECT_EQ(f.PanelText(4), "TOT: 9");
  // The header row has no star: no question.
  f.onGridCellSelected(1, 0);
  // Row 0 has no star, so the command asks nothing and removes nothing.
  f.onRemoveStarTriggered();
  EXPECT_EQ(dialogs.questions.size(), 2u);
}

TEST_F(MorvaneWindowTest, RemoveSporadicUsesTheDialogThreshold) {
  PhotometryDatabase db = TenStars();
  fs::path path = WriteDatabase(db);
  MorvaneWindow& f = MakeForm();
  Load(path);
  // After loading, the threshold defaults to 2.
  EXPECT_EQ(Edit(f, "RemSporForm", "RSEdit1")->text(), "2");
  AnswerWith<RemoveSporadicDialog>([](RemoveSporadicDialog& r) { Child<QLineEdit>(r, "RSEdit1")->setText("3"); });
  f.onRemoveSporadicTriggered();
  // A threshold of 3 removes star 9, the only star with fewer than three cells.
  EXPECT_TRUE(dialogs.HasMessage("Message", "1 sporadic objects removed."));
  EXPECT_EQ(f.PanelText(5), "");
  EXPECT_EQ(f.Database().StarCount(), 9);
  EXPECT_EQ(GridRows(), 10);
  EXPECT_EQ(f.PanelText(4), "TOT: 9");
  // Cancel removes nothing.
  AnswerWith<RemoveSporadicDialog>([](RemoveSporadicDialog& r) { Child<QLineEdit>(r, "RSEdit1")->setText("4"); }, QDialog::Rejected);
  f.onRemoveSporadicTriggered();
  EXPECT_EQ(f.Database().StarCount(), 9);
}

class MorvaneWindowAdd : public MorvaneWindowTest {
 protected:
  fs::path Pht(const std::string& name, double jd, int n) {
    std::vector<PhtStar> stars;
    // n stars spaced 0.01 apart in RA and Dec, with magnitudes 10.0, 10.1 and so on, so every file
    // of the field holds the same stars.
    for (int i = 0; i < n; ++i) stars.push_back({5.0 + i * 0.01, 30.0 + i * 0.01, 10.0 + i * 0.1, 0.01});
    fs::path path = dir.path() / name;
    WriteText(path, PhtText("V_ADD", jd, 30.0, 2.0, stars));
    return path;
  }
};

TEST_F(MorvaneWindowAdd, AddObservationsResetsTheViewsAndFilesTheField) {
  fs::path old = WriteDatabase(TenStars());
  MorvaneWindow& f = MakeForm();
  Load(old);
  ExpectShownState(f, true);
  QStringList files{QString::fromStdString(Pht("a.pht", 2453000.5, 5).string()),
                    QString::fromStdString(Pht("b.pht", 2453001.5, 5).string()),
                    QString::fromStdString(Pht("b.pht", 2453001.5, 5).string())};
  dialogs.openManyAnswers.push_back(files);
  // The progress box is shown while the worker runs.
  std::vector<int> gauge;
  QObject::connect(Child<QProgressBar>(f, "CGauge1"), &QProgressBar::valueChanged, [&](int v) { gauge.push_back(v); });
  f.onAddObservationsTriggered();
  EXPECT_EQ(dialogs.lastOpenTitle, "Open PHOT file(s)");
  // After adding, the window resets: no database is shown, the title is plain and the progress box
  // is hidden.
  ExpectShownState(f, false);
  EXPECT_EQ(f.windowTitle(), "Morvane");
  EXPECT_EQ(f.ApplicationTitle(), "Morvane");
  EXPECT_FALSE(Child<QDialog>(f, "Kom")->isVisible());
  EXPECT_FALSE(Child<QPushButton>(Child<QDialog>(f, "Kom"), "CancelButton")->isVisible());
  EXPECT_EQ(f.PanelText(5), "");
  EXPECT_EQ(f.PanelText(6), "");
  // The gauge reports one and two thirds of the three files.
  EXPECT_EQ(gauge, (std::vector<int>{33, 66}));
  EXPECT_TRUE(dialogs.HasMessage("Message", "Observation already exists in database. File skipped."));
  // The observations go to a new database named after the PHT field, V_ADD, which is filed in the
  // DBE folder and the registry while the window holds no stars.
  EXPECT_TRUE(fs::exists(folders.dbeFolder / "V_ADD.dbe"));
  bool registered = false;
  for (const FieldRegistryEntry& e : f.Registry()) registered = registered || e.name == "V_ADD";
  EXPECT_TRUE(registered);
  EXPECT_EQ(f.Database().StarCount(), 0);
  // The new database loads and shows 2 observations of 5 stars.
  Load(folders.dbeFolder / "V_ADD.dbe");
  ExpectShownState(f, true);
  // 6 rows are the title row and 5 stars; 6 columns are 4 fixed ones and the 2 distinct
  // observations.
  EXPECT_EQ(GridRows(), 6);
  EXPECT_EQ(GridColumns(), 6);
}

// A field of `stars` stars with a sinusoid of period 2.7 days in star 0
// and noise elsewhere, over `obs` observations.
PhotometryDatabase SearchField(int stars, int obs, int variable) {
  std::vector<double> times;
  // Steps of 0.731 days, each shifted by up to 0.05 days.
  for (int o = 0; o < obs; ++o) times.push_back(3000.0 + o * 0.731 + 0.05 * std::sin(o * 1.7));
  std::vector<StarFixture> fixtures;
  // A fixed seed, so every run builds the same noise.
  std::mt19937 rng(7);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  for (int k = 0; k < stars; ++k) {
    StarFixture s{5.0 + 0.001 * k, 1.0, {}, variable};
    for (int o = 0; o < obs; ++o) {
      float mag = 12.0f + 0.01f * noise(rng);
      // Star 0 is a sine of 0.3 mag amplitude and 2.7-day period around 12.0. The others are 12.0
      // with 0.01-mag noise, and every star gets the same flag.
      if (k == 0) mag = 12.0f + 0.3f * static_cast<float>(std::sin(2 * M_PI * times[o] / 2.7));
      s.cells.push_back({o, mag});
    }
    fixtures.push_back(s);
  }
  return MakeDatabase("V_AOV", times, fixtures);
}

TEST_F(MorvaneWindowTest, AovFlagsTheVariableAndRedraws) {
  fs::path path = WriteDatabase(SearchField(6, 40, 0), "V_AOV.dbe");
  const std::string before = ReadText(path);
  MorvaneWindow& f = MakeForm();
  Load(path);
  AnswerWith<AovOptionsDialog>([](AovOptionsDialog& a) {
    // Periods from 1.0 to 10.0 days, with a threshold of 0.6.
    Child<QLineEdit>(a, "LabeledEdit4")->setText("1.0");
    Child<QLineEdit>(a, "LabeledEdit5")->setText("10.0");
    Child<QLineEdit>(a, "LabeledEdit7")->setText("0.6");
  });
  f.onAovTriggered();
  // Only star 0 gets flagged.
  EXPECT_EQ(f.Database().stars[0].variable, 1);
  for (int k = 1; k < 6; ++k) EXPECT_EQ(f.Database().stars[k].variable, 0) << k;
  EXPECT_EQ(f.PanelText(1), "VAR: 1");
  EXPECT_EQ(GridText(1, 3), "VARIABLE");
  EXPECT_TRUE(Child<FieldChart>(f, "RChart1")->Picture().marks.back().red);
  EXPECT_EQ(Child<QLabel>(f, "StaticText1")->text(), "Time left..... less than 1 min.");
  EXPECT_EQ(f.ApplicationTitle(), "Morvane");
  EXPECT_FALSE(Child<QDialog>(f, "Kom")->isVisible());
  // The light curve of star 0, at RA 5.0 h and Dec +1.0°, goes to the field's folder under
  // VARIABLES.
  EXPECT_TRUE(fs::exists(folders.variablesFolder / "V_AOV" / "050000+010000-V.dat"));
  EXPECT_EQ(ReadText(path), before);  // flags reach the file with "Save" only
}

TEST_F(MorvaneWindowTest, AovCancelledPartWayKeepsTheRest) {
  // Every star starts flagged; the search, with an unreachable threshold,
  // clears the flag of each star it searched.
  const int stars = 60;
  // 60 stars with 150 observations each make a search long enough to cancel part-way.
  fs::path path = WriteDatabase(SearchField(stars, 150, 1), "V_AOV.dbe");
  const std::string before = ReadText(path);
  MorvaneWindow& f = MakeForm();
  Load(path);
  AnswerWith<AovOptionsDialog>([](AovOptionsDialog& a) {
    Child<QLineEdit>(a, "LabeledEdit7")->setText("5");
    Child<QLineEdit>(a, "LabeledEdit1")->setText("0.02");
  });
  bool cancelShown = false;
  QPushButton* cancel = Child<QPushButton>(Child<QDialog>(f, "Kom"), "CancelButton");
  auto clickCancel = QObject::connect(Child<QProgressBar>(f, "CGauge1"), &QProgressBar::valueChanged, [&](int) {
    cancelShown = cancelShown || cancel->isVisible();
    // Clicking at each gauge step, while Cancel is enabled, stops the search part-way.
    if (cancel->isEnabled()) QTest::mouseClick(cancel, Qt::LeftButton);
  });
  f.onAovTriggered();
  EXPECT_TRUE(cancelShown);
  int cleared = 0;
  for (const DatabaseStar& s : f.Database().stars) cleared += s.variable == 0;
  // Some but not all stars were searched; the rest keep their flag, and VAR counts them.
  EXPECT_GE(cleared, 1);
  EXPECT_LT(cleared, stars);
  EXPECT_EQ(f.PanelText(1), QString("VAR: %1").arg(stars - cleared));
  EXPECT_FALSE(Child<QDialog>(f, "Kom")->isVisible());
  EXPECT_EQ(f.ApplicationTitle(), "Morvane");
  EXPECT_EQ(ReadText(path), before);
  // The next run is not cancelled by the last one's request.
  QObject::disconnect(clickCancel);
  AnswerWith<AovOptionsDialog>([](AovOptionsDialog& a) { Child<QLineEdit>(a, "LabeledEdit1")->setText("0.5"); });
  // The same unreachable threshold without clicks clears every star, so the earlier cancel request
  // is not remembered.
  f.onAovTriggered();
  for (const DatabaseStar& s : f.Database().stars) EXPECT_EQ(s.variable, 0);
}

TEST_F(MorvaneWindowTest, PlainKeysRunTheMenuEntries) {
  fs::path path = WriteDatabase(TenStars());
  MorvaneWindow& f = MakeForm();
  f.activateWindow();
  // Shortcuts reach only an active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  // "L" opens the load dialog (answered with the database), "O" the options.
  dialogs.openAnswers.push_back(QString::fromStdString(path.string()));
  QTest::keyClick(Child<QTableView>(f, "Grid"), Qt::Key_L);
  EXPECT_TRUE(f.DatabaseShown());
  QTest::keyClick(Child<QTableView>(f, "Grid"), Qt::Key_O);
  // modalCount counts opened modal dialogs, so O has opened the options.
  EXPECT_EQ(dialogs.modalCount, 1);
  // "R" asks about sporadic objects (a database is shown); "A" opens the
  // PHT file dialog.
  QTest::keyClick(Child<QTableView>(f, "Grid"), Qt::Key_R);
  // R opens the remove-sporadic dialog because a database is shown.
  EXPECT_EQ(dialogs.modalCount, 2);
  QTest::keyClick(Child<QTableView>(f, "Grid"), Qt::Key_A);
  EXPECT_EQ(dialogs.lastOpenTitle, "Open PHOT file(s)");
}

TEST_F(MorvaneWindowTest, AovDialogValuesThatCannotRunAreReported) {
  fs::path path = WriteDatabase(SearchField(3, 20, 1), "V_AOV.dbe");
  MorvaneWindow& f = MakeForm();
  Load(path);
  struct Case {
    const char* edit;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"LabeledEdit4", "", "'' is not a valid floating point value."},
      {"LabeledEdit6", "", "'' is not a valid integer value."},
      {"LabeledEdit4", "0", "must be greater than 0"},
      {"LabeledEdit1", "0", "must be greater than 0"},
      {"LabeledEdit6", "0", "the harmonics at least 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    dialogs.messages.clear();
    // The answer runs inside onAovTriggered of the same iteration, while c still exists.
    // WriteDefaults runs first, so only one field is bad each time.
    AnswerWith<AovOptionsDialog>([&c](AovOptionsDialog& a) {
      a.WriteDefaults();
      Child<QLineEdit>(a, c.edit)->setText(c.text);
    });
    f.onAovTriggered();
    EXPECT_TRUE(dialogs.HasMessage("Morvane", c.message));
    // A rejected value leaves every flag set and writes nothing.
    for (const DatabaseStar& s : f.Database().stars) EXPECT_EQ(s.variable, 1);
    EXPECT_FALSE(fs::exists(folders.variablesFolder / "V_AOV"));
  }
}

TEST_F(MorvaneWindowTest, ExportsFromTheMenusWriteIntoTheVariablesFolder) {
  fs::path path = WriteDatabase(TenStars());
  MorvaneWindow& f = MakeForm();
  Load(path);
  f.onExportStarListTriggered();
  f.onExportAsPhtTriggered();
  f.onExportMulticolorTriggered();
  f.onGridCellSelected(1, 1);
  f.onSaveLightCurveTriggered();
  for (const char* name : {"V_TEN-list.dat", "V_TEN-list.pht", "V_TEN-MULTI.dat", "050300-000936-V.dat"})
    EXPECT_TRUE(fs::exists(folders.variablesFolder / name)) << name;
  // Each of the four exports shows one message.
  EXPECT_EQ(dialogs.messages.size(), 4u);
  EXPECT_TRUE(dialogs.HasMessage("Message", "The selected light curve printed to file:"));
  // The multicolour table holds the grid's rows: row 1 first.
  EXPECT_EQ(ReadText(folders.variablesFolder / "V_TEN-MULTI.dat").substr(0, 16), "1) 050300-000936");
}

// Mean magnitude step between neighbours in phase: small for a light curve
// folded on its period, large for a wrong one.
double Roughness(const std::vector<FoldedPoint>& folded) {
  // Example: magnitudes 12.0, 12.3 and 12.1 give (0.3 + 0.2) / 2 = 0.25; one point or none gives
  // 0.
  double sum = 0.0;
  for (size_t i = 1; i < folded.size(); ++i) sum += std::fabs(folded[i].mag - folded[i - 1].mag);
  return folded.size() > 1 ? sum / (folded.size() - 1) : 0.0;
}

TEST_F(MorvaneWindowTest, PeriodColumnsAndThePeriodPageFoldThePlantedPeriod) {
  const double planted = 2.7;
  fs::path path = WriteDatabase(SearchField(6, 40, 0), "V_AOV.dbe");
  MorvaneWindow& f = MakeForm();
  Load(path);
  // 44 columns are 4 fixed ones and 40 observations.
  EXPECT_EQ(GridColumns(), 44);  // no results yet: no Period and FAP columns
  AnswerWith<AovOptionsDialog>([](AovOptionsDialog& a) {
    Child<QLineEdit>(a, "LabeledEdit4")->setText("1.0");
    Child<QLineEdit>(a, "LabeledEdit5")->setText("10.0");
    Child<QLineEdit>(a, "LabeledEdit7")->setText("0.6");
  });
  f.onAovTriggered();
  ASSERT_TRUE(f.GridModel()->HasPeriodColumns());
  // Period and FAP become columns 4 and 5 and push the observations to column 6 onward. The
  // model's own grid still has observation 1 at column 4.
  EXPECT_EQ(GridColumns(), 46);
  EXPECT_EQ(GridText(0, 3), "Variability");
  EXPECT_EQ(GridText(0, 4), "Period [d]");
  EXPECT_EQ(GridText(0, 5), "FAP");
  EXPECT_EQ(GridText(0, 6), "1) 3000.000");
  // Within 1% of 2.7 days; row 1 is star 0, which has the smallest RA.
  EXPECT_NEAR(GridText(1, 4).toDouble(), planted, planted * 0.01);
  // Row 1's FAP lies below 1e-3, and row 2's, a noise star, above it.
  EXPECT_LT(GridText(1, 5).toDouble(), 1e-3);
  EXPECT_GT(GridText(2, 5).toDouble(), 1e-3);
  EXPECT_EQ(GridText(1, 6), form->GridModel()->Grid()->Text(1, 4).c_str());

  // The period page of row 1 (the variable).
  f.onGridCellSelected(1, 1);
  Child<QTabWidget>(f, "PageControl")->setCurrentIndex(3);
  PeriodPage& page = *Child<PeriodPage>(f, "TabSheet4");
  ASSERT_EQ(page.Star(), 0);
  EXPECT_NEAR(page.FoldPeriod(), planted, planted * 0.01);
  EXPECT_NEAR(ParseLocaleDouble(Child<QLineEdit>(page, "PeriodEdit")->text()).value_or(0), page.FoldPeriod(), 1e-6);
  // The 40 points are folded twice: phases ascend through [0, 2), and each point of the second
  // copy has the first copy's phase plus 1.
  ASSERT_EQ(page.Folded().size(), 80u);
  for (size_t i = 0; i < 80; ++i) {
    EXPECT_GE(page.Folded()[i].phase, 0.0);
    EXPECT_LT(page.Folded()[i].phase, 2.0);
    if (i > 0) {
      EXPECT_LE(page.Folded()[i - 1].phase, page.Folded()[i].phase);
    }
  }
  EXPECT_DOUBLE_EQ(page.Folded()[40].phase, page.Folded()[0].phase + 1.0);
  const double smooth = Roughness(page.Folded());
  // The folded sine changes by less than 0.06 mag per step.
  EXPECT_LT(smooth, 0.06);
  // The periodogram's best peak lies at the planted frequency or its half.
  const int peak = BestPeakIndex(page.Periodogram());
  ASSERT_GE(peak, 0);
  // f0 is the peak frequency times the planted period: 1 at the planted frequency, 0.5 at half of
  // it.
  const double f0 = page.Periodogram().frequency[peak] * planted;
  EXPECT_TRUE(std::fabs(f0 - 1.0) < 0.02 || std::fabs(f0 - 0.5) < 0.01) << f0;

  // A period typed by hand folds into scatter.
  Child<QLineEdit>(page, "PeriodEdit")->setText("1.234");
  QTest::mouseClick(Child<QPushButton>(page, "FoldButton"), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(page.FoldPeriod(), 1.234);
  // A wrong period scatters the points, giving more than three times the roughness.
  EXPECT_GT(Roughness(page.Folded()), 3 * smooth);
  Child<QLineEdit>(page, "PeriodEdit")->setText("");
  // An empty period is reported instead of folded.
  page.FoldOnTypedPeriod();
  EXPECT_TRUE(dialogs.HasMessage("Morvane", "The period must be above 0."));

  // Either chart to PNG or PDF from its context menu.
  const fs::path png = dir.path() / "periodogram";
  // A name without an extension is saved as PNG with .png added; bytes 1 to 3 of a PNG file read
  // "PNG".
  dialogs.saveAnswers.push_back(QString::fromStdString(png.string()));
  Child<QAction>(page, "SaveChart1")->trigger();
  EXPECT_EQ(ReadText(dir.path() / "periodogram.png").substr(1, 3), "PNG");
  const fs::path pdf = dir.path() / "folded.pdf";
  dialogs.saveAnswers.push_back(QString::fromStdString(pdf.string()));
  Child<QAction>(page, "SaveChart2")->trigger();
  // A .pdf name gives a PDF file starting with "%PDF".
  EXPECT_EQ(ReadText(pdf).substr(0, 4), "%PDF");

  // Selecting another row while the page is shown follows the selection.
  f.onGridCellSelected(1, 2);
  EXPECT_EQ(page.Star(), 1);
}

}  // namespace
}  // namespace morvane
