// Shared set-up of the window tests: one QApplication for the process, the
// settings store redirected into a scratch folder, and a main window driven
// through scripted dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QSettings>
#include <memory>

#include "main_form.h"
#include "scripted_dialogs.h"
#include "test_fits_files.h"

namespace vantreel_test {

// Creates the application once; the settings store lives under a scratch
// folder so the tests never touch the user's own settings.
inline void EnsureApplication() {
  static QApplication* application = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "vantreel_ui_tests";
    static char* argv[] = {name, nullptr};
    auto* app = new QApplication(argc, argv);
    const auto folder = ScratchFolder("settings-store");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(folder.string()));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(folder.string()));
    // "Delete" moves files to the desktop's trash: the tests' own one.
    const auto data = ScratchFolder("data-home");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.string()));
    return app;
  }();
  (void)application;
}

inline void ClearStoredSettings() {
  QSettings store("Tellwyn", "Vantreel");
  store.clear();
  store.sync();
}

class ViewerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    ClearStoredSettings();
  }
  void TearDown() override {
    form.reset();
    ClearStoredSettings();
  }

  vantreel::TForm1& MakeForm(const QStringList& arguments = {}) {
    form = std::make_unique<vantreel::TForm1>(&dialogs, arguments);
    form->quitApplication = [this] { ++quitCalls; };
    return *form;
  }

  // Opens `files` through "Open" with the dialog answered.
  void OpenFiles(const std::vector<std::filesystem::path>& files) {
    QStringList names;
    for (const auto& f : files) names << QString::fromStdString(f.string());
    dialogs.openAnswers.push_back(names);
    form->Open1Click();
  }

  QString LastMessage() const {
    return dialogs.messages.empty() ? QString() : dialogs.messages.back().text;
  }

  ScriptedDialogs dialogs;
  std::unique_ptr<vantreel::TForm1> form;
  int quitCalls = 0;
};

}  // namespace vantreel_test
