// Vantreel: the FITS viewer. With options it works as a batch tool (see
// --help); otherwise it opens its window, showing the one file given.
#include <QApplication>
#include <iostream>
#include <string>
#include <vector>

#include "viewer/core/batch_command.h"
#include "viewer/ui/viewer_window.h"
#include "viewer/ui/viewer_dialogs.h"

int main(int argc, char* argv[]) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto status = vantreel::RunBatchCommand(args, std::cout, std::cerr)) return *status;

  QApplication application(argc, argv);
  QApplication::setApplicationName("Vantreel");
  QApplication::setOrganizationName("Tellwyn");
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();

  vantreel::QtViewerDialogs dialogs;
  vantreel::ViewerWindow window(&dialogs, arguments);
  window.show();
  return QApplication::exec();
}
