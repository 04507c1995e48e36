// Morvane, the photometry database. With arguments it runs one command of
// the command line; without, it prints the usage.
#include <iostream>
#include <string>
#include <vector>

#include "morvane_cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return morvane::RunCommandLine(args, std::cout, std::cerr);
}
