// Kestrune: the window without arguments (or with --base DIR), the command
// line otherwise.
#include <QApplication>

#include <signal.h>

#include <atomic>
#include <iostream>
#include <string>
#include <vector>

#include "reducer/run/command_line.h"
#include "reducer/ui/reducer_window.h"

namespace {

// Ctrl-C during "reduce" asks the run to stop after the frame in progress.
std::atomic<bool> interruptRequested{false};

extern "C" void OnInterrupt(int) { interruptRequested.store(true); }

void CatchInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const kestrune::ParsedCommandLine parsed = kestrune::ParseCommandLine(args);
  if (parsed.kind != kestrune::CommandKind::Window || !parsed.error.empty()) {
    CatchInterrupt();
    return kestrune::RunCommandLine(parsed, std::cout, std::cerr, &interruptRequested);
  }
  QApplication app(argc, argv);
  QGuiApplication::setApplicationDisplayName(kestrune::kApplicationTitle);
  kestrune::ReducerWindow form(nullptr, parsed.windowBaseFolder);
  form.show();
  return app.exec();
}
