/*
 * Turns the program's argument list into a ParsedCommandLine and runs the command it names.
 * ParseCommandLine takes the first word, or a leading --base for the window, and hands the rest to
 * a parser for that command. Each parser stops at the first problem and leaves its reason in
 * `error`. RunCommandLine reports a usage error when `error` is non-empty; otherwise it calls
 * RunReduceCommand, RunCreateApcCommand or RunImportCatalogsCommand, each of which maps its
 * outcome to kExitSuccess, kExitFailure or kExitUsage.
 */
#include "reducer/run/command_line.h"

#include <charconv>
#include <filesystem>
#include <sstream>

#include "common/command_arguments.h"
#include "reducer/run/apc_creation.h"
#include "reducer/reduction/apc_registry.h"
#include "reducer/run/run_folders.h"

namespace kestrune {
namespace {

// from_chars must use up the whole text: "12" gives 12, but "12a", "" and a value too large for
// int all return false. `value` is written only on success.
bool ParseWholeInt(const std::string& text, int& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  int parsed = 0;
  auto [ptr, ec] = std::from_chars(text.data(), end, parsed);
  if (ec != std::errc() || ptr != end) return false;
  value = parsed;
  return true;
}

// Used before ParseWholeInt to refuse signs, which from_chars would accept as a leading '-': "-5"
// fails here.
bool IsDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Options take "--opt VALUE" or "--opt=VALUE".
tellwyn::ArgumentCursor MakeCursor(const std::vector<std::string>& args) {
  return tellwyn::ArgumentCursor(args, tellwyn::OptionValueForm::kNextArgumentOrEquals);
}

// Options and frames may be mixed in any order. Any word that does not look like an option is a
// frame, and after "--" every word is one, even "-x.fits". The loop ends at the first error,
// because TakeOption is handed parsed.error and each branch checks it before using `value`.
void ParseReduce(tellwyn::ArgumentCursor& reader, ParsedCommandLine& parsed) {
  ReduceArguments& r = parsed.reduce;
  bool optionsEnded = false;
  while (!reader.Done() && parsed.error.empty()) {
    std::string value;
    if (!optionsEnded && reader.TakeFlag("--")) {
      optionsEnded = true;
    } else if (optionsEnded || !tellwyn::LooksLikeOption(reader.Peek())) {
      r.frames.push_back(reader.Take());
    } else if (reader.TakeOption("--base", value, parsed.error)) {
      r.baseFolder = value;
    } else if (reader.TakeOption("--jobs", value, parsed.error)) {
      // "--jobs 0" and "--jobs -2" are refused; "--jobs 4x" fails ParseWholeInt.
      if (parsed.error.empty() && (!ParseWholeInt(value, r.jobs) || r.jobs < 1))
        parsed.error = "--jobs: expected a whole number of at least 1, got '" + value + "'";
    } else if (reader.TakeOption("--dark", value, parsed.error)) {
      r.darkFrame = value;
    } else if (reader.TakeOption("--flat", value, parsed.error)) {
      r.flatField = value;
    } else if (reader.TakeOption("--set", value, parsed.error)) {
      if (parsed.error.empty()) {
        std::string why;
        if (!AssignSettingText(value, r.settings, why)) parsed.error = "--set: " + why;
      }
    } else {
      // Peek does not consume the word, so the loop ends here only because the error is now set.
      parsed.error = "unknown option '" + reader.Peek() + "' for reduce";
    }
  }
  // An argument list with only options, such as "reduce --jobs 2", is a usage error.
  if (parsed.error.empty() && r.frames.empty()) parsed.error = "reduce needs at least one FRAME";
}

void ParseCreateApc(tellwyn::ArgumentCursor& reader, ParsedCommandLine& parsed) {
  CreateApcArguments& c = parsed.createApc;
  // Presence is tracked separately from the values. After the loop the required options are
  // checked in a fixed order, and only the first one missing is reported.
  bool haveName = false, haveRa = false, haveDec = false, haveBox = false, haveLimit = false;
  while (!reader.Done() && parsed.error.empty()) {
    std::string value;
    if (reader.TakeOption("--base", value, parsed.error)) {
      c.baseFolder = value;
    } else if (reader.TakeFlag("--force")) {
      c.force = true;
    } else if (reader.TakeOption("--name", value, parsed.error)) {
      std::string why;
      // The name is stored even when refused, but the error ends the loop and the command never
      // runs.
      if (parsed.error.empty() && !CheckFieldName(value, why)) parsed.error = "--name: " + why;
      c.request.fieldName = value;
      haveName = true;
    } else if (reader.TakeOption("--ra", value, parsed.error)) {
      // ParseCentreRa writes the request fields only when the whole text is valid.
      if (parsed.error.empty() &&
          !ParseCentreRa(value, c.request.raHours, c.request.raMinutes, c.request.raTenths))
        parsed.error = "--ra: expected H:M.T (hours 0-23, minutes 0-59, tenths 0-9), got '" + value + "'";
      haveRa = true;
    } else if (reader.TakeOption("--dec", value, parsed.error)) {
      if (parsed.error.empty() && !ParseCentreDec(value, c.request.decDegrees, c.request.decMinutes))
        parsed.error = "--dec: expected D:M (degrees -89 to 89, arcminutes 0-59), got '" + value + "'";
      haveDec = true;
    } else if (reader.TakeOption("--box", value, parsed.error)) {
      if (parsed.error.empty() && !ParseBoxSize(value, c.request.boxWidth, c.request.boxHeight))
        parsed.error = "--box: expected WxH in degrees, got '" + value + "'";
      haveBox = true;
    } else if (reader.TakeOption("--mag-limit", value, parsed.error)) {
      if (parsed.error.empty() && !ParseDoubleText(value, c.request.magnitudeLimit))
        parsed.error = "--mag-limit: '" + value + "' is not a number";
      haveLimit = true;
    } else {
      // create-apc takes no positional words, so any word that is not one of its options ends
      // parsing.
      parsed.error = "unexpected argument '" + reader.Peek() + "' for create-apc";
    }
  }
  if (!parsed.error.empty()) return;
  if (!haveName) parsed.error = "create-apc needs --name";
  else if (!haveRa) parsed.error = "create-apc needs --ra";
  else if (!haveDec) parsed.error = "create-apc needs --dec";
  else if (!haveBox) parsed.error = "create-apc needs --box";
  else if (!haveLimit) parsed.error = "create-apc needs --mag-limit";
}

}  // namespace

// Splits at the first ':' and then at a '.' in the minutes. "23:11.2" gives 23, 11, 2, and "5:7"
// gives 5, 7 with tenths 0. "5:07.25" fails because the tenths must be one digit. The outputs are
// left unchanged on any failure.
bool ParseCentreRa(const std::string& text, int& hours, int& minutes, int& tenths) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  const std::string h = text.substr(0, colon);
  std::string m = text.substr(colon + 1);
  std::string t = "0";
  const size_t dot = m.find('.');
  if (dot != std::string::npos) {
    t = m.substr(dot + 1);
    m = m.substr(0, dot);
  }
  // IsDigits refuses signs, spaces and empty parts, so ":30" and "+5:3" fail here. The single
  // tenths digit keeps tenths within 0 to 9 without a range check.
  if (!IsDigits(h) || !IsDigits(m) || !IsDigits(t) || t.size() != 1) return false;
  int hv = 0, mv = 0, tv = 0;
  if (!ParseWholeInt(h, hv) || !ParseWholeInt(m, mv) || !ParseWholeInt(t, tv)) return false;
  if (hv < 0 || hv > 23 || mv < 0 || mv > 59) return false;
  hours = hv;
  minutes = mv;
  tenths = tv;
  return true;
}

// A leading '+' or '-' on the degrees is removed before the digit check. "-12:30" gives -12 and
// 30, and "+5:03" gives 5 and 3.
bool ParseCentreDec(const std::string& text, int& degrees, int& minutes) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  std::string d = text.substr(0, colon);
  const std::string m = text.substr(colon + 1);
  bool negative = false;
  if (!d.empty() && (d[0] == '-' || d[0] == '+')) {
    negative = d[0] == '-';
    d = d.substr(1);
  }
  if (!IsDigits(d) || !IsDigits(m)) return false;
  int dv = 0, mv = 0;
  if (!ParseWholeInt(d, dv) || !ParseWholeInt(m, mv)) return false;
  // No lower bounds are needed: IsDigits already ruled out negative parts.
  if (dv > 89 || mv > 59) return false;
  if (negative && dv == 0) return false;  // the sign would be lost on a zero degrees field
  degrees = negative ? -dv : dv;
  minutes = mv;
  return true;
}

// Splits at the first 'x' or 'X', so "6x4" gives width 6 and height 4. No range is checked here,
// and the outputs change only when both numbers parse.
bool ParseBoxSize(const std::string& text, double& width, double& height) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  double w = 0, h = 0;
  if (!ParseDoubleText(text.substr(0, x), w) || !ParseDoubleText(text.substr(x + 1), h)) return false;
  width = w;
  height = h;
  return true;
}

// An empty list means the window on the default base folder: kind Window with an empty
// windowBaseFolder.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine parsed;
  if (args.empty()) return parsed;
  tellwyn::ArgumentCursor reader = MakeCursor(args);
  std::string base;
  // A leading --base means the window. No command may follow it, so "--base DIR reduce ..." is a
  // usage error, and the base must come after the command.
  if (reader.TakeOption("--base", base, parsed.error)) {
    parsed.kind = CommandKind::Window;
    parsed.windowBaseFolder = base;
    if (parsed.error.empty() && !reader.Done())
      parsed.error = "unexpected argument '" + reader.Peek() + "' (a command comes first)";
    return parsed;
  }
  const std::string command = reader.Take();
  if (command == "--help" || command == "-h" || command == "help") {
    parsed.kind = CommandKind::Help;
    if (!reader.Done()) parsed.error = "--help takes no arguments";
  } else if (command == "reduce") {
    parsed.kind = CommandKind::Reduce;
    ParseReduce(reader, parsed);
  } else if (command == "create-apc") {
    parsed.kind = CommandKind::CreateApc;
    ParseCreateApc(reader, parsed);
  } else if (command == "import-catalogs") {
    parsed.kind = CommandKind::ImportCatalogs;
    // import-catalogs gets the raw words after the command word rather than the cursor, and its
    // parser returns the error text directly.
    parsed.error = ParseImportCatalogsArguments(std::vector<std::string>(args.begin() + 1, args.end()),
                                                parsed.importCatalogs);
  } else {
    // An unknown command is marked Help with an error set, so RunCommandLine prints the usage
    // error rather than the help text.
    parsed.kind = CommandKind::Help;
    parsed.error = "unknown command '" + command + "'";
  }
  return parsed;
}

std::string UsageText() {
  std::ostringstream s;
  s << "Kestrune 0.93: CCD frame reduction to PHT photometry files.\n"
       "\n"
       "Usage:\n"
       "  kestrune [--base DIR]\n"
       "      Opens the window; DIR (default: the working folder) holds APCs/ and CATALOGS/.\n"
       "  kestrune reduce [--base DIR] [--jobs N] [--dark FILE] [--flat FILE] [--set NAME=VALUE]... FRAME...\n"
       "      Reduces the FITS frames (or \".zip\"/\".zfit\" archives whose first entry is the frame)\n"
       "      and writes a PHT file beside each frame whose stars were identified.\n"
       "      Prints the log of the run and a final line \"Frames reduced: N of M, PHT files written: K\".\n"
       "      --base DIR   folder holding APCs/ (field catalogues); the working folder by default.\n"
       "                   The folder must exist; APCs/ in it is created when missing.\n"
       "      --jobs N     reduce N frames at once (default: the number of hardware threads).\n"
       "                   Files and log are those of one frame after the other, in frame order.\n"
       "      --dark FILE  subtract this dark frame.\n"
       "      --flat FILE  divide by this flat field.\n"
       "      --set NAME=VALUE  change one setting (repeatable). NAME is one of:\n";
  // The names are packed into lines indented by 18 spaces, each name preceded by a blank. A line
  // is printed before it would pass 96 characters: at length 90, a 6-letter name makes 97 and
  // starts a new line.
  std::string line = "                  ";
  for (const std::string& name : SettableNames()) {
    if (line.size() + name.size() + 1 > 96) {
      s << line << "\n";
      line = "                  ";
    }
    line += " " + name;
  }
  s << line << "\n"
       "                   Flags (flipX ... exactAperture) take 0 or 1; the others a number.\n"
       "                   exactAperture=1 measures each star in an exact circle on its fitted\n"
       "                   centre, one radius per frame, with CCD-equation errors from gain\n"
       "                   (e-/ADU, default 1) and readNoise (e-, default 0).\n"
       "      Ctrl-C finishes the frames in progress and skips the rest.\n"
       "      Exit status: 0 when every frame gave its PHT file, 1 otherwise, 2 for a usage error.\n"
       "  kestrune create-apc [--base DIR] [--force] --name NAME --ra H:M.T --dec D:M --box WxH --mag-limit L\n"
       "      Creates APCs/<name in lower case>.apc under the base folder from CATALOGS/tycho2.cat\n"
       "      and CATALOGS/gcvs.cat: the stars inside the box (W degrees along RA, H along Dec)\n"
       "      around the centre, brighter than L, and the GCVS variables in it. NAME is the field\n"
       "      name frames are matched by: it must equal their OBJECT value exactly (case counts).\n"
       "      --force      replace an existing APC file; stars marked \"c\" in it stay marked.\n"
       "      Exit status: 0 on success, 1 when a catalogue file cannot be opened or the APC file\n"
       "      exists (without --force), 2 for a usage error.\n"
       "  kestrune import-catalogs [--base DIR] --tycho2 FILE... --gcvs FILE [--out DIR] [--mag-limit L]\n"
       "      Builds CATALOGS/tycho2.cat and CATALOGS/gcvs.cat (under the base folder, or in DIR)\n"
       "      from the published Tycho-2 main catalogue (catalog.dat or tyc2.dat.00 ... tyc2.dat.19,\n"
       "      plain or gzip-compressed, in any order) and the GCVS 5.1 file gcvs5.txt. Stars fainter\n"
       "      than L are left out (none by default). Lines that cannot be read are counted and the\n"
       "      first five shown; the old files stay untouched unless the import succeeds.\n"
       "      Exit status: 0 on success, 1 when an input cannot be read or an output written.\n"
       "  kestrune --help\n"
       "      Shows this text.\n"
       "\n"
       "Examples:\n"
       "  kestrune create-apc --name RTAND --ra 23:11.2 --dec 53:02 --box 6x4 --mag-limit 10\n"
       "  kestrune import-catalogs --tycho2 tycho2/tyc2.dat.* --gcvs gcvs5.txt --mag-limit 13\n"
       "  kestrune reduce --set pixelScale=2.05 --set flipX=0 --set convertToHjd=1 night/*.fits\n";
  return s.str();
}

std::string RunSummaryLine(const RunSummary& summary) {
  return "Frames reduced: " + std::to_string(summary.framesReduced) + " of " +
         std::to_string(summary.framesSelected) +
         ", PHT files written: " + std::to_string(summary.phtFilesWritten);
}

int RunReduceCommand(const ReduceArguments& args, std::ostream& out, const std::atomic<bool>* interrupt,
                     const FrameSteps& steps) {
  const ReducerFolders folders = MakeReducerFolders(args.baseFolder);
  std::error_code ec;
  // The base folder is only checked, never created. This error goes to `out` with the usage
  // status.
  if (!std::filesystem::is_directory(folders.baseFolder, ec)) {
    out << "kestrune: the base folder '" << folders.baseFolder << "' does not exist\n" << std::flush;
    return kExitUsage;
  }
  // The APC folder is made before LoadApcRegistry reads it, so a fresh base folder gives an empty
  // registry.
  EnsureApcFolder(folders);
  RunInputs inputs;
  inputs.frames = args.frames;
  inputs.apcFolder = folders.apcFolder;
  // A jobs value of 0, the default when --jobs is absent, means DefaultJobCount.
  inputs.jobs = args.jobs > 0 ? args.jobs : DefaultJobCount();
  inputs.tempParent = SystemTempFolder();
  inputs.registry = LoadApcRegistry(folders.apcFolder);
  inputs.photometry = args.settings.photometry;
  inputs.identification = args.settings.identification;
  inputs.options = args.settings.options;
  if (!args.darkFrame.empty()) inputs.darkFrame = CalibrationFrame{args.darkFrame, 1};
  if (!args.flatField.empty()) inputs.flatField = CalibrationFrame{args.flatField, 1};

  RunCallbacks callbacks;
  // Each log line is flushed so the log appears while frames are still being reduced.
  callbacks.log = [&out](const std::string& line) { out << line << '\n' << std::flush; };
  RunControl control;
  // Without an interrupt flag, terminationRequested stays empty.
  if (interrupt) control.terminationRequested = [interrupt] { return interrupt->load(); };

  const RunSummary summary = RunReduction(inputs, callbacks, control, steps);
  out << RunSummaryLine(summary) << '\n' << std::flush;
  // Success needs a PHT file for every selected frame: 3 selected and 2 written gives
  // kExitFailure.
  return summary.phtFilesWritten == summary.framesSelected ? kExitSuccess : kExitFailure;
}

// The message sink keeps only the last text it receives, and no progress sink is passed.
int RunCreateApcCommand(const CreateApcArguments& args, std::ostream& out, std::ostream& err) {
  const ReducerFolders folders = MakeReducerFolders(args.baseFolder);
  std::string path;
  std::string message;
  const ApcCreationStatus status = CreateApc(folders, args.request, {},
                                             [&message](const std::string& text) { message = text; }, &path,
                                             args.force);
  if (status == ApcCreationStatus::Ok) {
    out << message << '\n' << "APC file: " << path << '\n' << std::flush;
    return kExitSuccess;
  }
  // A bad name or a missing base folder is a usage error (status 2). An existing file is a plain
  // failure with a hint about --force, and any other status is reported under
  // kCreatorErrorCaption.
  if (status == ApcCreationStatus::BadName || status == ApcCreationStatus::NoBaseFolder) {
    err << "kestrune: " << message << '\n';
    return kExitUsage;
  }
  if (status == ApcCreationStatus::Exists) {
    err << "kestrune: " << message
        << " Use --force to replace it (stars marked \"c\" in it stay marked).\n";
    return kExitFailure;
  }
  err << kCreatorErrorCaption << ": " << message << '\n';
  return kExitFailure;
}

int RunCommandLine(const ParsedCommandLine& parsed, std::ostream& out, std::ostream& err,
                   const std::atomic<bool>* interrupt) {
  // The error is checked before the kind, so an unknown command shows its error, not the help
  // text.
  if (!parsed.error.empty()) {
    return tellwyn::ReportUsageError(err, "kestrune", parsed.error, "(see kestrune --help)\n");
  }
  switch (parsed.kind) {
    case CommandKind::Help:
      out << UsageText();
      return kExitSuccess;
    case CommandKind::Reduce:
      return RunReduceCommand(parsed.reduce, out, interrupt);
    case CommandKind::CreateApc:
      return RunCreateApcCommand(parsed.createApc, out, err);
    case CommandKind::ImportCatalogs:
      return RunImportCatalogsCommand(parsed.importCatalogs, out, err, interrupt);
    // The window is not run here; a Window kind ends with kExitUsage.
    case CommandKind::Window:
      break;
  }
  return kExitUsage;
}

}  // namespace kestrune
