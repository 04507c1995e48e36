// Kestrune's command line:
//   kestrune [--base DIR]          the window
//   kestrune reduce [--base DIR] [--dark FILE] [--flat FILE] [--set NAME=VALUE]... FRAME...
//   kestrune create-apc [--base DIR] [--force] --name NAME --ra H:M.T --dec D:M --box WxH --mag-limit L
//   kestrune import-catalogs [--base DIR] --tycho2 FILE... --gcvs FILE [--out DIR] [--mag-limit L]
//   kestrune --help
// Both commands run the same code as the window's "&Reduce" and "Create APC".
#pragma once

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

#include "common/command_arguments.h"
#include "reducer/astrometry/field_catalogue.h"
#include "reducer/run/import_catalogs_command.h"
#include "reducer/run/reduction_run.h"
#include "reducer/run/setting_values.h"

namespace kestrune {

// Exit statuses.
inline constexpr int kExitSuccess = 0;  // every frame gave its PHT file / the APC was created
inline constexpr int kExitFailure = 1;  // some frame gave none / a catalogue file could not be opened
inline constexpr int kExitUsage = tellwyn::kExitUsage;  // the command line is wrong

enum class CommandKind { Window, Reduce, CreateApc, ImportCatalogs, Help };

struct ReduceArguments {
  std::string baseFolder;        // "" = the working folder
  std::string darkFrame;         // "" = none
  std::string flatField;         // "" = none
  int jobs = 0;                  // frames at once; 0 = the number of hardware threads
  SettingsRecords settings;      // defaults changed by --set
  std::vector<std::string> frames;
};

struct CreateApcArguments {
  std::string baseFolder;        // "" = the working folder
  FieldCatalogueRequest request; // name, centre, box and limit
  bool force = false;            // replace an existing APC file (its c marks carry over)
};

struct ParsedCommandLine {
  CommandKind kind = CommandKind::Window;
  ReduceArguments reduce;
  CreateApcArguments createApc;
  ImportCatalogsArguments importCatalogs;
  std::string windowBaseFolder;  // "kestrune --base DIR": the window on DIR
  std::string error;             // non-empty: a usage error, with its reason
};

// Parses the arguments after the program name. "--opt VALUE" and
// "--opt=VALUE" are both accepted; "--" ends the options of "reduce".
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// "H:M.T" (hours 0..23, minutes 0..59, tenths 0..9; ".T" optional) and
// "D:M" (degrees -89..89, arcminutes 0..59; "-0:M" is refused since the
// creator keeps the sign on the degrees).
bool ParseCentreRa(const std::string& text, int& hours, int& minutes, int& tenths);
bool ParseCentreDec(const std::string& text, int& degrees, int& minutes);
// "WxH", two decimal numbers.
bool ParseBoxSize(const std::string& text, double& width, double& height);

// The help text.
std::string UsageText();

// The final line of "reduce": "Frames reduced: 2 of 3, PHT files written: 2".
std::string RunSummaryLine(const RunSummary& summary);

// Runs "reduce": the log lines and the summary line go to `out`. The run
// stops taking new frames once *interrupt becomes true. Returns
// kExitSuccess when every frame produced its PHT file, else kExitFailure;
// kExitUsage (with a line on `out`) when the base folder does not exist.
int RunReduceCommand(const ReduceArguments& args, std::ostream& out, const std::atomic<bool>* interrupt,
                     const FrameSteps& steps = StandardFrameSteps());

// Runs "create-apc": prints the creator's closing message (and the APC
// path) to `out`, an error to `err`. kExitSuccess; kExitFailure when a
// catalogue cannot be opened or the APC file exists and `force` is not set;
// kExitUsage for a bad name or a base folder that does not exist.
int RunCreateApcCommand(const CreateApcArguments& args, std::ostream& out, std::ostream& err);

// Everything but the window: parses, prints the help or a usage error (to
// `err`, with status kExitUsage) or runs the command. Not for
// CommandKind::Window (returns kExitUsage).
int RunCommandLine(const ParsedCommandLine& parsed, std::ostream& out, std::ostream& err,
                   const std::atomic<bool>* interrupt);

}  // namespace kestrune
