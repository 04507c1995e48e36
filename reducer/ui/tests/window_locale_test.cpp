// The window under a decimal-comma locale: every file it writes (APC, PHT,
// XY DAT) is byte for byte the command line's, while the numbers shown in
// and typed into its edits follow the user's locale.
#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <map>
#include <sstream>

#include "reducer/run/command_line.h"
#include "reducer/ui/tests/fake_dialogs.h"
#include "reducer/ui/reducer_window.h"
#include "reducer/run/tests/test_field.h"
#include "reducer/ui/tests/window_helpers.h"

namespace {
namespace fs = std::filesystem;
using kestrune_test::Control;
using kestrune_test::FakeDialogs;
using kestrune_test::ServeUntil;

// Switches the C library and Qt to de_DE for the life of the object, as Qt
// does at start for a user with that locale.
class GermanLocale {
 public:
  GermanLocale() : previousQt_(QLocale()), previousC_(std::setlocale(LC_ALL, nullptr)) {
    ok_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  }
  ~GermanLocale() {
    std::setlocale(LC_ALL, previousC_.c_str());
    QLocale::setDefault(previousQt_);
  }
  bool ok() const { return ok_; }

 private:
  QLocale previousQt_;
  std::string previousC_;
  bool ok_ = false;
};

// Name -> bytes of the files of a folder with one of the suffixes.
std::map<std::string, std::string> OutputFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const char* suffix : {".pht", ".dat"}) {
    for (const std::string& name : kestrune_test::FilesEndingWith(folder, suffix)) {
      const std::string path = (fs::path(folder) / name).string();
      files[name] = kestrune_test::ReadFileBytes(path);
      EXPECT_FALSE(files[name].empty()) << path;
      EXPECT_TRUE(fs::remove(path)) << path;
    }
  }
  return files;
}

TEST(KestruneWindowLocale, DecimalCommaLocaleWritesTheCommandLinesFiles) {
  kestrune_test::SyntheticNight night({"21:03:15", "22:10:00"});
  // A third frame with a fractional exposure: read as 12 under a bare "%lf"
  // in de_DE, it would shift the JD and the file name.
  {
    synth::FrameHeader header = kestrune_test::FieldHeader(night.field);
    header.timeObs = "23:00:00";
    header.exposure = 12.5;
    const std::string path = night.scratch.path() + "night/f3.fits";
    ASSERT_TRUE(kestrune_test::WriteFieldFrame(night.field, path, header, 31));
    night.frames.push_back(path);
  }
  fs::create_directories(night.scratch.path() + "CATALOGS");
  fs::copy(fs::path(KESTRUNE_SOURCE_DIR) / "demo/rtand/CATALOGS", night.scratch.path() + "CATALOGS");

  std::map<std::string, std::string> windowFiles;
  std::string windowApc;
  std::vector<std::string> windowLog;
  {
    GermanLocale german;
    ASSERT_TRUE(german.ok()) << "the de_DE.UTF-8 locale is missing (./dev generates it)";
    FakeDialogs dialogs;
    kestrune::ReducerWindow form(&dialogs, night.scratch.path());
    // Shown and typed in the user's notation.
    EXPECT_EQ(Control<QLineEdit>(form, "Edit3")->text(), "13,8");
    EXPECT_EQ(Control<QLineEdit>(form, "phEdit7")->text(), "56000");
    Control<QLineEdit>(form, "phEdit11")->setText("2,5");
    EXPECT_FLOAT_EQ(form.identificationSettings().crossIdRadius, 2.5f);
    Control<QLineEdit>(form, "phEdit11")->setText("2.0");  // the file notation is read too
    EXPECT_FLOAT_EQ(form.identificationSettings().crossIdRadius, 2.0f);

    // An APC with a magnitude limit typed as 10,5.
    Control<QLineEdit>(form, "Edit7")->setText("RTAND");
    Control<QSpinBox>(form, "CSpinEdit1")->setValue(23);
    Control<QSpinBox>(form, "CSpinEdit2")->setValue(11);
    Control<QSpinBox>(form, "CSpinEdit3")->setValue(2);
    Control<QSpinBox>(form, "CSpinEdit4")->setValue(53);
    Control<QSpinBox>(form, "CSpinEdit5")->setValue(2);
    Control<QLineEdit>(form, "Edit6")->setText("10,5");
    Control<QPushButton>(form, "Button5")->click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Results") << dialogs.messages[0].text.toStdString();
    windowApc = kestrune_test::ReadFileBytes(night.scratch.path() + "APCs/rtand.apc");
    fs::remove(night.scratch.path() + "APCs/rtand.apc");

    Control<QCheckBox>(form, "CheckBox3")->click();  // XY DAT files too
    dialogs.openFilesAnswers = {[&] {
      QStringList list;
      for (const std::string& p : night.frames) list << QString::fromStdString(p);
      return list;
    }()};
    Control<QPushButton>(form, "OpenButton")->click();
    Control<QPushButton>(form, "StartButton")->click();
    ASSERT_TRUE(ServeUntil([&] { return !form.isRunning(); }));
    windowLog = kestrune_test::MemoLines(form);
    windowFiles = OutputFiles(night.scratch.path() + "night");
  }
  ASSERT_EQ(windowFiles.size(), 6u);  // three PHT and three DAT files
  for (const auto& [name, bytes] : windowFiles) {
    EXPECT_EQ(name.find(','), std::string::npos) << name;
    EXPECT_EQ(bytes.find(','), std::string::npos) << name;
  }

  // The command line in the C locale.
  kestrune::CreateApcArguments apc;
  apc.baseFolder = night.scratch.path();
  apc.request.fieldName = "RTAND";
  apc.request.raHours = 23;
  apc.request.raMinutes = 11;
  apc.request.raTenths = 2;
  apc.request.decDegrees = 53;
  apc.request.decMinutes = 2;
  apc.request.magnitudeLimit = 10.5;
  std::ostringstream apcOut, apcErr;
  ASSERT_EQ(kestrune::RunCreateApcCommand(apc, apcOut, apcErr), kestrune::kExitSuccess) << apcErr.str();
  EXPECT_EQ(windowApc, kestrune_test::ReadFileBytes(night.scratch.path() + "APCs/rtand.apc"));
  EXPECT_NE(windowApc.find(" 10."), std::string::npos);  // a row with a dot-decimal magnitude
  fs::remove(night.scratch.path() + "APCs/rtand.apc");

  kestrune::ReduceArguments args;
  args.baseFolder = night.scratch.path();
  args.frames = night.frames;
  args.settings.options.writeXyDat = 1;
  std::ostringstream out;
  EXPECT_EQ(kestrune::RunReduceCommand(args, out, nullptr), kestrune::kExitSuccess) << out.str();
  EXPECT_EQ(windowFiles, OutputFiles(night.scratch.path() + "night"));
  EXPECT_EQ(windowLog, kestrune_test::SplitLines(out.str()));
}

}  // namespace
