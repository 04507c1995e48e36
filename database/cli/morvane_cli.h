// The morvane command line: adding PHT files, the AoV search, the exports
// and a summary of a database, without the window.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace morvane {

// The usage text printed by --help.
std::string CommandLineUsage();

// Runs one command. `args` are the arguments after the program name.
// Returns the exit status: 0 success, 1 a failure reported on `err`,
// tellwyn::kExitUsage (2, common/command_arguments.h) a usage error.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace morvane
