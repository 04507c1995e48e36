// Morvane, the photometry database. Without arguments it opens its window;
// with arguments it runs one command of the command line (see --help).
#include <QApplication>
#include <QScreen>
#include <iostream>
#include <string>
#include <vector>

#include "database/core/folders.h"
#include "database/cli/morvane_cli.h"
#include "database/ui/morvane_dialogs.h"
#include "database/ui/morvane_window.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return morvane::RunCommandLine(args, std::cout, std::cerr);
  }

  QApplication application(argc, argv);
  QApplication::setApplicationName("Morvane");
  QApplication::setOrganizationName("Tellwyn");
  const morvane::MorvaneFolders folders = morvane::ChooseFolders(morvane::ProgramFolder(), std::nullopt);
  morvane::QtMorvaneDialogs dialogs;
  morvane::MorvaneWindow window(&dialogs, folders);
  window.quitApplication = [] { QApplication::quit(); };
  window.show();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
  }
  return QApplication::exec();
}
