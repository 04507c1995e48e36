// "Import catalogues..." on the APC Edit page and its dialog, headless.
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "reducer/catalogs/tests/catalogue_fixtures.h"
#include "reducer/ui/tests/fake_dialogs.h"
#include "reducer/ui/import_catalogues_dialog.h"
#include "reducer/ui/reducer_window.h"
#include "reducer/ui/tests/window_helpers.h"

namespace {
namespace fs = std::filesystem;
using kestrune_test::FakeDialogs;
using kestrune_test::ScratchFolder;
using kestrune_test::ServeUntil;

// Uses EXPECT rather than ASSERT, so a missing control is reported by name while the test goes on.
// In that case the caller gets null back.
template <typename T>
T* Find(QWidget& parent, const char* name) {
  T* control = parent.findChild<T*>(name);
  EXPECT_NE(control, nullptr) << name;
  return control;
}

// Builds one Tycho-2 line with equal mean and observed positions, fixed proper motions and only VT
// set, ended with CR LF.
std::string Line(const char* ra, const char* dec, const char* vt) {
  kestrune_test::TychoFields f;
  f.mRAdeg = f.raDeg = ra;
  f.mDEdeg = f.deDeg = dec;
  f.pmRA = "1.0";
  f.pmDE = "-1.0";
  f.vt = vt;
  return kestrune_test::TychoLineText(f) + "\r\n";
}

// The line stops after the epoch field and is still imported as one variable, as the report checks
// below show.
const char* kGcvsLine =
    "010004 |U     And  |015800.00 +395000.0 |EA        | 11.0    | (0.40)     |            |V |53820.      |\r\n";

struct ImportCataloguesWindow : ::testing::Test {
  ScratchFolder folder;
  FakeDialogs dialogs;
  std::unique_ptr<kestrune::ReducerWindow> form;
  std::string tyc00, tyc01, gcvs;

  // tyc00 is gzip with two stars, VT 9.8 and 12.0, and tyc01 is plain with one star at 10.4, so a
  // limit of 11.5 keeps two of the three.
  void SetUp() override {
    tyc00 = folder / "tyc2.dat.00.gz";
    tyc01 = folder / "tyc2.dat.01";
    gcvs = folder / "gcvs5.txt";
    kestrune_test::WriteGzip(tyc00, Line("30.10000000", "40.20000000", "9.800") + Line("5.00000000", "1.0", "12.000"));
    kestrune_test::WriteText(tyc01, Line("200.00000000", "-10.00000000", "10.400"));
    kestrune_test::WriteText(gcvs, kGcvsLine);
    // The window gets the fake dialogs, so file pickers answer from the queued lists and message
    // boxes are recorded in dialogs.messages.
    form = std::make_unique<kestrune::ReducerWindow>(&dialogs, folder / "base");
  }

  // Clicks "Import catalogues..." and lets `drive` work the dialog while it
  // is shown.
  void OpenDialog(const std::function<void(kestrune::ImportCataloguesDialog&)>& drive) {
    // drive is captured by reference, so onModal may only run while OpenDialog is still on the
    // stack, as it is when the dialog opens from within click().
    dialogs.onModal = [&drive](QDialog* dialog) {
      auto* import = qobject_cast<kestrune::ImportCataloguesDialog*>(dialog);
      ASSERT_NE(import, nullptr);
      drive(*import);
    };
    auto* button = Find<QPushButton>(*form, "ImportCataloguesButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Import catalogues...");
    button->click();
    ASSERT_EQ(dialogs.modals.size(), 1u);
  }

  // The import does not block the dialog. Events are served until isImporting turns false, and the
  // test fails if ServeUntil reports false.
  static void RunImport(kestrune::ImportCataloguesDialog& d) {
    Find<QPushButton>(d, "ImportButton")->click();
    ASSERT_TRUE(ServeUntil([&d] { return !d.isImporting(); }));
  }
};

TEST_F(ImportCataloguesWindow, PicksTheFilesAndWritesWhatTheCommandLineWrites) {
  // The picker answers tyc01 first, then tyc00, and the direct import below lists them in that
  // same order.
  dialogs.openFilesAnswers.push_back({QString::fromStdString(tyc01), QString::fromStdString(tyc00)});
  dialogs.openFileAnswers.push_back(QString::fromStdString(gcvs));
  const std::string out = folder / "base/CATALOGS";
  // The default locale is process-wide, so it is set back to C once the dialog run ends.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  OpenDialog([&](kestrune::ImportCataloguesDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Import catalogues");
    EXPECT_EQ(Find<QLineEdit>(d, "OutFolderEdit")->text().toStdString(), out + "/");
    Find<QPushButton>(d, "AddTychoButton")->click();
    Find<QPushButton>(d, "GcvsBrowseButton")->click();
    Find<QLineEdit>(d, "MagLimitEdit")->setText("11,5");  // typed in the user's locale
    EXPECT_EQ(Find<QListWidget>(d, "TychoFilesList")->count(), 2);
    EXPECT_EQ(Find<QLineEdit>(d, "GcvsFileEdit")->text().toStdString(), gcvs);
    RunImport(d);
    EXPECT_EQ(d.lastReport().status, kestrune::CatalogueImportStatus::Ok);
    EXPECT_EQ(Find<QProgressBar>(d, "ImportProgressBar")->value(), 100);
    const QString report = Find<QPlainTextEdit>(d, "ImportReport")->toPlainText();
    EXPECT_TRUE(report.contains("Tycho-2: 2 stars written to")) << report.toStdString();
    // The star with VT 12.0 is fainter than 11.5, so it is counted but not written.
    EXPECT_TRUE(report.contains("1 fainter than the limit")) << report.toStdString();
    EXPECT_TRUE(report.contains("GCVS: 1 variables written to")) << report.toStdString();
  });
  QLocale::setDefault(QLocale::c());
  EXPECT_TRUE(dialogs.messages.empty());

  // The same import through the core, into another folder: the same bytes.
  kestrune::CatalogueImportRequest request;
  request.tychoFiles = {tyc01, tyc00};
  request.gcvsFile = gcvs;
  request.outFolder = folder / "direct";
  request.magnitudeLimit = 11.5;
  ASSERT_EQ(kestrune::ImportCatalogues(request, {}).status, kestrune::CatalogueImportStatus::Ok);
  for (const char* name : {"tycho2.cat", "gcvs.cat"}) {
    ASSERT_TRUE(fs::exists(out + "/" + name)) << name;
    EXPECT_EQ(kestrune_test::ReadBytes(out + "/" + name), kestrune_test::ReadBytes(folder / "direct/" + name)) << name;
  }
  // Two stars at 16 bytes each.
  EXPECT_EQ(fs::file_size(out + "/tycho2.cat"), 32u);
}

TEST_F(ImportCataloguesWindow, WrongInputsAreReportedAndChangeNothing) {
  const std::string out = folder / "base/CATALOGS";
  fs::create_directories(out);
  // An earlier output that the failing import must leave as it is.
  kestrune_test::WriteText(out + "/tycho2.cat", "old");
  OpenDialog([&](kestrune::ImportCataloguesDialog& d) {
    // Nothing chosen.
    Find<QPushButton>(d, "ImportButton")->click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Choose the Tycho-2 files, the GCVS file or both.");
    EXPECT_FALSE(d.isImporting());

    // A limit that is no number.
    Find<QLineEdit>(d, "GcvsFileEdit")->setText(QString::fromStdString(gcvs));
    Find<QLineEdit>(d, "MagLimitEdit")->setText("bright");
    Find<QPushButton>(d, "ImportButton")->click();
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].text, "'bright' is not a valid floating point value.");
    EXPECT_FALSE(d.isImporting());

    // A file that is not there: the failure in a message box and the report.
    Find<QLineEdit>(d, "MagLimitEdit")->clear();
    // tyc2.dat.02 was never written, so opening it fails.
    dialogs.openFilesAnswers.push_back({QString::fromStdString(folder / "tyc2.dat.02")});
    Find<QPushButton>(d, "AddTychoButton")->click();
    RunImport(d);
    EXPECT_EQ(d.lastReport().status, kestrune::CatalogueImportStatus::CannotOpenInput);
    ASSERT_EQ(dialogs.messages.size(), 3u);
    EXPECT_EQ(dialogs.messages[2].caption, "I/O Error");
    EXPECT_TRUE(dialogs.messages[2].text.contains("Cannot open an input file: " + QString::fromStdString(folder / "tyc2.dat.02")))
        << dialogs.messages[2].text.toStdString();
    // After a failure the button works again for the next try.
    EXPECT_TRUE(Find<QPushButton>(d, "ImportButton")->isEnabled());

    // Remove takes the selected file off the list.
    auto* list = Find<QListWidget>(d, "TychoFilesList");
    list->item(0)->setSelected(true);
    Find<QPushButton>(d, "RemoveTychoButton")->click();
    EXPECT_EQ(list->count(), 0);
  });
  EXPECT_EQ(kestrune_test::ReadBytes(out + "/tycho2.cat"), "old");
  // The GCVS file was valid, yet the failing Tycho-2 input kept its output from being written too.
  EXPECT_FALSE(fs::exists(out + "/gcvs.cat"));
}

// In German both comma and point count as the decimal mark, and a point is never read as a group
// separator, so 1.234 stays 1.234. In English a comma is refused outright. Surrounding spaces are
// trimmed, nan is refused and a minus sign is accepted.
TEST(ImportCataloguesDialog, TypedMagnitudeLimit) {
  const QLocale german(QLocale::German, QLocale::Germany);
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  struct Case {
    const char* text;
    const QLocale* locale;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"11,5", &german, 11.5},     {"11.5", &german, 11.5},  // never 115
      {"1.234", &german, 1.234},   {" 12 ", &german, 12.0},
      {"11.5", &english, 11.5},    {"1,234", &english, std::nullopt},
      {"bright", &german, std::nullopt}, {"nan", &english, std::nullopt},
      {"-0.5", &english, -0.5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kestrune::ImportCataloguesDialog::parseTypedNumber(c.text, *c.locale), c.value)
        << c.text << " in " << c.locale->name().toStdString();
  }
}

}  // namespace
