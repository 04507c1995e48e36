// Shared set-up of the window tests: one QApplication for the process, the
// settings store redirected into a scratch folder, and a main window driven
// through scripted dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTimer>
#include <memory>
#include <stdexcept>
#include <string>

#include "viewer/ui/viewer_window.h"
#include "viewer/ui/display_control_dialog.h"
#include "viewer/ui/header_window.h"
#include "viewer/tests/scripted_dialogs.h"
#include "viewer/tests/test_fits_files.h"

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

// The control named `name` below `window`, found the way a user script
// would; a missing control fails the test instead of crashing it.
template <typename T>
T* Child(const QObject* window, const char* name) {
  T* child = window->findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) throw std::runtime_error(std::string("no control named ") + name);
  return child;
}
template <typename T>
T* Child(const QObject& window, const char* name) {
  return Child<T>(&window, name);
}

inline QAction* Action(const QObject& window, const char* name) { return Child<QAction>(window, name); }
inline QMenu* Menu(const QObject& window, const char* name) { return Child<QMenu>(window, name); }
inline vantreel::HeaderWindow* HeaderOf(const QObject& window) {
  return Child<vantreel::HeaderWindow>(window, "Form2");
}
inline vantreel::DisplayControlDialog* DisplayControlOf(const QObject& window) {
  return Child<vantreel::DisplayControlDialog>(window, "DisplayCtr");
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
    window.reset();
    ClearStoredSettings();
  }

  vantreel::ViewerWindow& MakeWindow(const QStringList& arguments = {}) {
    window = std::make_unique<vantreel::ViewerWindow>(&dialogs, arguments);
    window->quitApplication = [this] { ++quitCalls; };
    return *window;
  }

  // Opens `files` through "Open" with the dialog answered.
  void OpenFiles(const std::vector<std::filesystem::path>& files) {
    QStringList names;
    for (const auto& f : files) names << QString::fromStdString(f.string());
    dialogs.openAnswers.push_back(names);
    window->onOpenTriggered();
  }

  QString LastMessage() const {
    return dialogs.messages.empty() ? QString() : dialogs.messages.back().text;
  }

  ScriptedDialogs dialogs;
  std::unique_ptr<vantreel::ViewerWindow> window;
  int quitCalls = 0;
};

}  // namespace vantreel_test
