// The viewer's command line for batch use: print a header, or convert a
// file as "Save As FITS..." does. Uses the same loading and saving code as
// the menus.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/command_arguments.h"

namespace vantreel {

// Exit statuses of the batch commands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFileError = 1;
inline constexpr int kExitUsage = tellwyn::kExitUsage;

// Usage text printed by --help and after a usage error.
std::string BatchUsage();

// The --batch commands, one per line with what they do.
std::string BatchCommandList();

// Runs the command given by `args` (the arguments after the program name):
//   --help                          usage on `out`, 0
//   --header FILE                   header rows "<number>\t<card>" on `out`
//   --save-as 16|32|-32 IN OUT      load IN, write OUT with that BITPIX
//   [--short-header]                with --save-as: write a one-block header
//   --batch COMMAND [--object T] [--dark D --flat F] FILE...
//                                   the menu's batch command over the files
// Returns the exit status, or none when the arguments ask for the window
// (no option at all). Files are loaded with byte swapping on and no flips,
// whatever the window's stored settings say.
std::optional<int> RunBatchCommand(const std::vector<std::string>& args, std::ostream& out,
                                   std::ostream& err);

}  // namespace vantreel
