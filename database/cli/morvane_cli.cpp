/*
 * Runs Morvane's command line. RunCommandLine takes the global options (--help, --home, --no-hjd)
 * up to the first other argument, reads the command word, fills a fresh DatabaseSettings and the
 * folders, and then hands the remaining arguments to one Command function. Each command loads a
 * DBE database through a ConsoleSink, which turns the core's message boxes and progress texts into
 * lines on the two streams. It then analyses the stars with the settings' cell threshold before
 * reporting, searching or exporting. Exit status 0 means success and 1 means a failed load,
 * search, save or export; bad arguments return whatever ReportUsageError returns.
 */
#include "database/cli/morvane_cli.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>

#include "common/command_arguments.h"
#include "database/core/aavso_export.h"
#include "database/core/add_observations.h"
#include "database/core/aov_results_file.h"
#include "database/core/aov_search.h"
#include "database/core/database_model.h"
#include "database/core/database_sink.h"
#include "database/core/dbe_file.h"
#include "database/core/exports.h"
#include "database/core/folders.h"
#include "database/core/grid_model.h"
#include "database/core/phase_export.h"
#include "database/core/star_file_names.h"
#include "database/core/star_statistics.h"
#include "common/text_format.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

// Message boxes become lines: confirmations on standard output, errors on
// standard error. Progress texts are printed when they change.
class ConsoleSink : public DatabaseSink {
 public:
  // Only the aov command passes showProgress true; the other commands print messages only.
  ConsoleSink(std::ostream& out, std::ostream& err, bool showProgress)
      : out_(out), err_(err), showProgress_(showProgress) {}

  // Text under the plain message caption goes to `out` on its own. Any other caption is treated as
  // an error and printed with its caption to `err`.
  void ShowMessage(const std::string& caption, const std::string& text) override {
    if (caption == kMessageCaption) out_ << text << "\n";
    else err_ << caption << " " << text << "\n";
  }
  // A text equal to the previous one is not printed again, so a repeated progress line appears
  // once.
  void SetProgressText(const std::string& text) override {
    if (showProgress_ && text != lastProgress_) err_ << text << "\n";
    lastProgress_ = text;
  }

 private:
  // References to the caller's streams; each sink lives inside one command call, which keeps them
  // valid.
  std::ostream& out_;
  std::ostream& err_;
  bool showProgress_;
  std::string lastProgress_;
};

// `home` left empty lets ChooseFolders pick the default folder. exportHjd is cleared only by
// --no-hjd.
struct CommonOptions {
  std::optional<fs::path> home;
  bool exportHjd = true;
};

// The returned value becomes the program's exit status for every argument error.
int UsageError(std::ostream& err, const std::string& what) {
  return tellwyn::ReportUsageError(err, "morvane", what, "Try 'morvane --help'.\n");
}

// ParseDouble needs the whole token, so "0.5x" or "1,5" is rejected and `value` is left untouched.
bool ParseNumber(const std::string& text, double& value) {
  auto parsed = tellwyn::ParseDouble(text);
  if (!parsed) return false;
  value = *parsed;
  return true;
}

// "NAME NUMBER" at the front of `cursor`: true when both were there and the
// number was read into `target` (left unchanged otherwise).
bool TakeNumberOption(tellwyn::ArgumentCursor& cursor, std::string_view name, double& target) {
  std::string text;
  // Only a matched option followed by a value counts; a missing value and an unparsable number
  // both give false, which the callers report as a usage error.
  return cursor.TakeOption(name, text) == tellwyn::OptionMatch::kValue && ParseNumber(text, target);
}

bool LoadAndAnalyse(const fs::path& path, PhotometryDatabase& db, DatabaseSettings& settings, DatabaseSink& sink,
                    StarStatistics* stats = nullptr) {
  // The analysis uses settings.minDataPoints as it stands after LoadDatabase has filled
  // `settings`.
  if (!LoadDatabase(path, db, settings, sink)) return false;
  StarStatistics s = AnalyseStars(db, settings.minDataPoints, sink);
  if (stats) *stats = s;
  return true;
}

std::string CountsLine(const StarStatistics& s) {
  // Gives one line, for example "VAR: 3  COM: 12  VIS: 40  TOT: 55".
  return "VAR: " + std::to_string(s.var) + "  COM: " + std::to_string(s.com) + "  VIS: " + std::to_string(s.vis) +
         "  TOT: " + std::to_string(s.tot);
}

int CommandAdd(const std::vector<std::string>& files, const MorvaneFolders& folders, DatabaseSettings& settings,
               std::ostream& out, std::ostream& err) {
  if (files.empty()) return UsageError(err, "add needs at least one PHT file");
  ConsoleSink sink(out, err, false);
  // The registry of known fields is re-read from the DBE folder before any file is added.
  FieldRegistry registry = RefreshRegistry(folders.dbeFolder);
  std::vector<fs::path> paths(files.begin(), files.end());
  std::vector<AddFileResult> results = AddObservations(paths, folders, registry, settings, sink);
  // Stays true when every file was stored, or when no result came back. A single skipped file
  // makes the exit status 1.
  bool all = true;
  for (const AddFileResult& r : results) {
    out << (r.stored ? "stored  " : "skipped ") << r.path.string() << "\n";
    all = all && r.stored;
  }
  return all ? 0 : 1;
}

// The last AoV search's results of the database's field, when there are.
std::optional<std::vector<AovResultRow>> LastAovResults(const MorvaneFolders& folders, const PhotometryDatabase& db,
                                                        std::ostream& err) {
  // The field name becomes a folder name, so a name IsSafeFieldName rejects gives no results
  // instead of a path.
  if (!IsSafeFieldName(db.fieldName)) return std::nullopt;
  const fs::path path = AovResultsPath(AovFieldFolder(folders.variablesFolder, db.fieldName));
  std::vector<AovResultRow> rows;
  int line = 0;
  AovResultsStatus status = ReadAovResults(path, rows, &line);
  if (status == AovResultsStatus::kOk) return rows;
  // A missing results file is normal before any search and stays silent. Any other failure prints
  // the message with the offending line, then info goes on without results.
  if (status != AovResultsStatus::kMissing) err << "morvane: " << AovResultsMessage(status, path, line) << "\n";
  return std::nullopt;
}

int CommandInfo(const std::vector<std::string>& args, const MorvaneFolders& folders, DatabaseSettings& settings,
                std::ostream& out, std::ostream& err) {
  if (args.size() != 1) return UsageError(err, "info needs one DBE file");
  ConsoleSink sink(out, err, false);
  PhotometryDatabase db;
  StarStatistics stats;
  if (!LoadAndAnalyse(args[0], db, settings, sink, &stats)) return 1;
  DatabaseGridModel grid(db, settings, sink);
  const std::optional<std::vector<AovResultRow>> results = LastAovResults(folders, db, err);
  std::vector<const AovResultRow*> rowOfStar;
  // rowOfStar is indexed by star index. A null entry means the search has no row for that star,
  // printed as " - -".
  if (results) rowOfStar = MatchAovResultRows(db, settings.minDataPoints, *results);
  out << "Field: " << db.fieldName << "\n";
  out << "Magnitude offset: " << tellwyn::FormatFixed(settings.magnitudeOffset, 0, 4) << "\n";
  out << "Stars: " << db.StarCount() << "\n";
  out << "Observations: " << db.ObservationCount() << "\n";
  out << "Cells: " << db.CellCount() << "\n";
  out << "Shown from: " << settings.minDataPoints << " cells\n";
  out << CountsLine(stats) << "\n";
  if (results) out << "Columns: row) name mean sigma cells period(d) FAP (last AoV search)\n";
  // Rows are numbered as in the grid model, starting at 1; these are the numbers a ROW argument to
  // export accepts.
  for (int row = 1; row < grid.RowCount(); ++row) {
    int32_t k = grid.StarOfRow(row);
    const DatabaseStar& star = db.stars[k];
    // The stored mean has the magnitude offset added for display; sigma is printed as stored.
    // Width 0 means no padding, so 12.3456789 prints as "12.3457".
    out << row << ") " << FormatStarName(star) << " " << tellwyn::FormatFixed(star.meanMag + settings.magnitudeOffset, 0, 4)
        << " " << tellwyn::FormatFixed(star.sigmaMag, 0, 4) << " " << db.counts[k];
    if (results) {
      const AovResultRow* r = rowOfStar[k];
      if (r) out << " " << tellwyn::FormatC("%.7f %.2e", r->period, r->fap);
      else out << " - -";
    }
    out << (star.variable == 1 ? " VARIABLE" : "") << "\n";
  }
  return 0;
}

// The flagged stars, most significant first.
void PrintFlaggedTable(const AovRunResult& result, std::ostream& out) {
  std::vector<size_t> flagged;
  for (size_t i = 0; i < result.results.size(); ++i)
    if (result.results[i].variable) flagged.push_back(i);
  if (flagged.empty()) {
    out << "No star flagged VARIABLE.\n";
    return;
  }
  // Ascending FAP puts the most significant first. The stable sort keeps the search's order among
  // equal probabilities.
  std::stable_sort(flagged.begin(), flagged.end(),
                   [&](size_t a, size_t b) { return result.results[a].fap < result.results[b].fap; });
  out << "Flagged stars, by false-alarm probability:\n";
  out << tellwyn::FormatC("%-16s %5s %12s %8s %9s %9s\n", "name", "n", "period (d)", "power", "FAP", "amplitude");
  for (size_t i : flagged) {
    const AovStarResult& r = result.results[i];
    // names and results are parallel, so index i picks the same star in both.
    out << tellwyn::FormatC("%-16s %5d %12.7f %8.4f %9.2e %9.4f\n", result.names[i].c_str(), r.n, r.bestPeriod,
                            r.power, r.fap, r.amplitude);
  }
}

int CommandAov(const std::vector<std::string>& args, const MorvaneFolders& folders, DatabaseSettings& settings,
               std::ostream& out, std::ostream& err) {
  AovOptions options;
  std::optional<int> minPoints;
  bool save = true;
  std::string dbePath;
  tellwyn::ArgumentCursor cursor(args);
  while (!cursor.Done()) {
    const std::string a = cursor.Peek();
    // The lambda passes the peeked argument itself as the option name, so it only consumes the
    // option just matched.
    const auto value = [&](double& target) { return TakeNumberOption(cursor, a, target); };
    double number = 0.0;
    if (a == "--min-period") {
      if (!value(options.minPeriod)) return UsageError(err, "--min-period needs a number");
    } else if (a == "--max-period") {
      if (!value(options.maxPeriod)) return UsageError(err, "--max-period needs a number");
    } else if (a == "--threshold") {
      if (!value(options.threshold)) return UsageError(err, "--threshold needs a number");
    } else if (a == "--accuracy") {
      if (!value(options.accuracy)) return UsageError(err, "--accuracy needs a number");
    } else if (a == "--max-fap") {
      // The negated test also rejects NaN, which from_chars accepts as "nan". For example, 0.01
      // passes, while 0 and 1.5 fail.
      if (!value(number) || !(number > 0.0 && number <= 1.0))
        return UsageError(err, "--max-fap needs a probability above 0 and at most 1");
      options.maxFap = number;
    } else if (a == "--harmonics") {
      // The cast check rejects fractions: 2.5 differs from 2 after the cast, so it is refused.
      if (!value(number) || number < 1 || number != static_cast<int>(number))
        return UsageError(err, "--harmonics needs a whole number of at least 1");
      options.harmonics = static_cast<int>(number);
    } else if (a == "--min-points") {
      if (!value(number) || number < 0 || number != static_cast<int>(number))
        return UsageError(err, "--min-points needs a whole number");
      minPoints = static_cast<int>(number);
    } else if (a == "--threads") {
      if (!value(number) || number < 0 || number != static_cast<int>(number))
        return UsageError(err, "--threads needs a whole number");
      options.threads = static_cast<unsigned>(number);
    } else if (cursor.TakeFlag("--no-save")) {
      save = false;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError(err, "unknown aov option " + a);
    } else if (dbePath.empty()) {
      dbePath = cursor.Take();
    } else {
      return UsageError(err, "aov takes one DBE file");
    }
  }
  if (dbePath.empty()) return UsageError(err, "aov needs a DBE file");
  // Written as negated comparisons so a NaN value fails as well.
  if (!(options.minPeriod > 0) || !(options.maxPeriod > 0) || !(options.accuracy > 0))
    return UsageError(err, "the periods and the accuracy must be greater than 0");

  ConsoleSink sink(out, err, true);
  PhotometryDatabase db;
  if (!LoadDatabase(dbePath, db, settings, sink)) return 1;
  // Applied after loading, so --min-points overrides the threshold the DBE file brought with it.
  if (minPoints) settings.minDataPoints = *minPoints;
  AnalyseStars(db, settings.minDataPoints, sink);
  AovRunResult result = RunAoVSearch(db, settings, options, folders.variablesFolder, sink);
  if (!result.ran) return 1;
  // Analysed a second time after the search, so the counts include the stars it flagged.
  StarStatistics stats = AnalyseStars(db, settings.minDataPoints, sink);
  out << CountsLine(stats) << "\n";
  for (int32_t k : result.variables) out << "VARIABLE " << FormatStarName(db.stars[k]) << "\n";
  PrintFlaggedTable(result, out);
  if (!result.resultsFile.empty()) out << "Results of every searched star: " << result.resultsFile.string() << "\n";
  if (save) {
    // The database is written back to the same file it was read from, unless --no-save was given.
    if (!SaveDatabase(dbePath, db, settings, sink)) return 1;
    out << "Saved " << dbePath << "\n";
  }
  return 0;
}

// The shown star named `which`: its file name (name, or name-2 ... when
// names repeat) or its grid row. -1 when there is none.
int32_t FindShownStar(const PhotometryDatabase& db, const DatabaseSettings& settings, const DatabaseGridModel& grid,
                      const std::string& which) {
  // Any token that parses as an integer is taken as a grid row, so an all-digit name is never
  // matched as a name.
  if (auto number = tellwyn::ParseInteger(which)) return grid.StarOfRow(static_cast<int>(*number));
  const std::vector<int32_t> shown = ShownStars(db, settings.minDataPoints);
  // The names come in the order of `shown`, with -2, -3 ... added for repeats, so index i matches
  // shown[i].
  const StarFileNames names = MakeStarFileNames(db, shown);
  for (size_t i = 0; i < shown.size(); ++i)
    if (names.names[i] == which) return shown[i];
  return -1;
}

// Loads and analyses the database at `dbePath` into `db` and finds the shown
// star `which` in it; -1 (after a message) when either fails.
int32_t LoadShownStar(const std::string& dbePath, const std::string& which, PhotometryDatabase& db,
                      DatabaseSettings& settings, ConsoleSink& sink, std::ostream& err) {
  // A failed load has already been reported by the sink, so only a missing star prints here.
  if (!LoadAndAnalyse(dbePath, db, settings, sink)) return -1;
  DatabaseGridModel grid(db, settings, sink);
  const int32_t star = FindShownStar(db, settings, grid, which);
  if (star < 0) err << "morvane: no shown star '" << which << "' in " << dbePath << "\n";
  return star;
}

int CommandExportPhase(const std::vector<std::string>& args, const MorvaneFolders& folders,
                       DatabaseSettings& settings, std::ostream& out, std::ostream& err) {
  std::vector<std::string> positional;
  std::optional<double> period, epoch;
  tellwyn::ArgumentCursor cursor(args);
  // args still starts with the kind word, which CommandExport passes on.
  cursor.Take();  // "phase"
  while (!cursor.Done()) {
    const std::string a = cursor.Peek();
    double number = 0.0;
    if (a == "--period" || a == "--epoch") {
      if (!TakeNumberOption(cursor, a, number)) return UsageError(err, a + " needs a number");
      (a == "--period" ? period : epoch) = number;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError(err, "unknown export phase option " + a);
    } else {
      positional.push_back(cursor.Take());
    }
  }
  if (positional.size() != 2) return UsageError(err, "export phase needs a DBE file and a star name or grid row");
  if (period && !(*period > 0.0)) return UsageError(err, "--period must be greater than 0");
  ConsoleSink sink(out, err, false);
  PhotometryDatabase db;
  const int32_t star = LoadShownStar(positional[0], positional[1], db, settings, sink, err);
  if (star < 0) return 1;
  // Unlike info, a missing results file is an error here, because the period is needed.
  if (!period) {
    // The period the last search found for this star.
    const std::string name = StarFileName(db, settings.minDataPoints, star);
    const fs::path path = AovResultsPath(AovFieldFolder(folders.variablesFolder, db.fieldName));
    std::vector<AovResultRow> rows;
    int line = 0;
    AovResultsStatus status = ReadAovResults(path, rows, &line);
    if (status != AovResultsStatus::kOk) {
      err << "morvane: " << AovResultsMessage(status, path, line) << " Or give --period.\n";
      return 1;
    }
    // The star is looked up by the same file name the search wrote. A zero, negative or NaN period
    // counts as none.
    const AovResultRow* row = FindAovResultRow(rows, name);
    if (!row || !(row->period > 0.0)) {
      err << "morvane: the last AoV search found no period for " << name << "; give --period.\n";
      return 1;
    }
    period = row->period;
    out << "Period of " << name << " from the last AoV search: " << tellwyn::FormatC("%.7f", *period) << " d\n";
  }
  // Without --epoch a null pointer is passed, leaving ExportPhaseCurve to choose the epoch.
  return ExportPhaseCurve(db, star, settings, *period, epoch ? &*epoch : nullptr, folders.variablesFolder, sink)
             ? 0
             : 1;
}

int CommandExportAavso(const std::vector<std::string>& args, const MorvaneFolders& folders,
                       DatabaseSettings& settings, std::ostream& out, std::ostream& err) {
  std::vector<std::string> positional;
  AavsoOptions options;
  bool haveObscode = false;
  tellwyn::ArgumentCursor cursor(args);
  cursor.Take();  // "aavso"
  while (!cursor.Done()) {
    const std::string a = cursor.Peek();
    std::string error;
    if (cursor.TakeFlag("--hjd")) {
      options.hjd = true;
    } else if (cursor.TakeOption("--obscode", options.obscode, error) ||
               cursor.TakeOption("--starid", options.starId, error) ||
               cursor.TakeOption("--chart", options.chart, error)) {
      if (!error.empty()) return UsageError(err, error);
      // `a` was peeked before the option was taken, so it still names the option just consumed.
      haveObscode = haveObscode || a == "--obscode";
    } else if (!a.empty() && a[0] == '-') {
      return UsageError(err, "unknown export aavso option " + a);
    } else {
      positional.push_back(cursor.Take());
    }
  }
  if (positional.size() != 2) return UsageError(err, "export aavso needs a DBE file and a star name or grid row");
  if (!haveObscode) return UsageError(err, "export aavso needs --obscode CODE");
  ConsoleSink sink(out, err, false);
  PhotometryDatabase db;
  const int32_t star = LoadShownStar(positional[0], positional[1], db, settings, sink, err);
  if (star < 0) return 1;
  const std::string name = StarFileName(db, settings.minDataPoints, star);
  // The export gets the star's file name, so the report names the star as the search results and
  // file names do.
  return ExportAavsoReport(db, star, settings, name, options, folders.variablesFolder, sink) == AavsoStatus::kOk ? 0
                                                                                                                : 1;
}

int CommandExport(const std::vector<std::string>& args, const MorvaneFolders& folders, DatabaseSettings& settings,
                  std::ostream& out, std::ostream& err) {
  // phase and aavso receive args with the kind word still in front; the other kinds read args[1]
  // and args[2] directly.
  if (args.empty()) return UsageError(err, "export needs a kind: list, pht, multicolor, lightcurve, phase or aavso");
  const std::string& kind = args[0];
  if (kind == "phase") return CommandExportPhase(args, folders, settings, out, err);
  if (kind == "aavso") return CommandExportAavso(args, folders, settings, out, err);
  const bool lightcurve = kind == "lightcurve";
  if (kind != "list" && kind != "pht" && kind != "multicolor" && !lightcurve)
    return UsageError(err, "unknown export kind " + kind);
  // For example, "lightcurve X.dbe 7" has three arguments, while "list X.dbe" has two.
  if (args.size() != (lightcurve ? 3u : 2u))
    return UsageError(err, lightcurve ? "export lightcurve needs a DBE file and a star name or grid row"
                                      : "export " + kind + " needs one DBE file");
  ConsoleSink sink(out, err, false);
  PhotometryDatabase db;
  if (!LoadAndAnalyse(args[1], db, settings, sink)) return 1;
  // The grid is built for every kind, since multicolor and the star lookup use it.
  DatabaseGridModel grid(db, settings, sink);
  bool ok = false;
  if (kind == "list") ok = ExportStarList(db, settings, folders.variablesFolder, sink);
  else if (kind == "pht") ok = ExportPhtRows(db, settings, folders.variablesFolder, sink);
  else if (kind == "multicolor") ok = ExportMulticolor(grid, db.fieldName, folders.variablesFolder, sink);
  else {
    const int32_t star = FindShownStar(db, settings, grid, args[2]);
    if (star < 0) {
      err << "morvane: no shown star '" << args[2] << "' in " << args[1] << "\n";
      return 1;
    }
    ok = ExportLightCurve(db, star, settings, folders.variablesFolder, sink);
  }
  return ok ? 0 : 1;
}

}  // namespace

std::string CommandLineUsage() {
  // Shown for --help and -h, and also when no command follows the global options.
  return "Usage:\n"
         "  morvane [--home DIR] [--no-hjd] add PHT...\n"
         "  morvane [--home DIR] [--no-hjd] aov [--min-period P] [--max-period P] [--harmonics N]\n"
         "          [--threshold T] [--accuracy A] [--max-fap P] [--min-points N] [--threads N]\n"
         "          [--no-save] DBE\n"
         "  morvane [--home DIR] [--no-hjd] export list|pht|multicolor DBE\n"
         "  morvane [--home DIR] [--no-hjd] export lightcurve DBE STARNAME|ROW\n"
         "  morvane [--home DIR] [--no-hjd] export phase DBE STARNAME|ROW [--period P] [--epoch JD0]\n"
         "  morvane [--home DIR] export aavso DBE STARNAME|ROW --obscode CODE [--starid NAME]\n"
         "          [--chart ID] [--hjd]\n"
         "  morvane [--home DIR] info DBE\n"
         "  morvane --help\n"
         "\n"
         "Databases are created in DIR/DBEs, exports and AoV light curves go to\n"
         "DIR/VARIABLES. Without --home, DIR is the program's folder when it is\n"
         "writable, else ~/.local/share/Tellwyn/Morvane.\n"
         "AoV defaults: periods 0.1 to 500 days, 2 harmonics, threshold 0.5,\n"
         "accuracy 0.1, shown stars from the database's own threshold. --max-fap P\n"
         "also requires a false-alarm probability below P for the VARIABLE flag.\n"
         "The search writes every searched star's n, period, power, FAP and\n"
         "amplitude to DIR/VARIABLES/<field>/aov-results.csv; info, and export\n"
         "phase without --period, read them from there.\n"
         "STARNAME is the 13-character name, with -2, -3 ... for later stars of\n"
         "the same name, as in the file names.\n"
         "--no-hjd writes light curves with JD instead of heliocentric JD.\n";
}

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommonOptions common;
  tellwyn::ArgumentCursor cursor(args);
  // Global options are read only before the command; the first other argument ends the loop and is
  // taken as the command.
  while (!cursor.Done()) {
    std::string home;
    if (cursor.TakeFlag("--help") || cursor.TakeFlag("-h")) {
      out << CommandLineUsage();
      return 0;
    } else if (const tellwyn::OptionMatch match = cursor.TakeOption("--home", home);
               match != tellwyn::OptionMatch::kOtherArgument) {
      if (match == tellwyn::OptionMatch::kValueMissing) return UsageError(err, "--home needs a folder");
      common.home = fs::path(home);
    } else if (cursor.TakeFlag("--no-hjd")) {
      common.exportHjd = false;
    } else {
      break;
    }
  }
  if (cursor.Done()) {
    out << CommandLineUsage();
    return 0;
  }
  const std::string command = cursor.Take();
  const std::vector<std::string> rest = cursor.TakeRest();

  DatabaseSettings settings;
  settings.exportHjd = common.exportHjd;
  MorvaneFolders folders = ChooseFolders(ProgramFolder(), common.home);
  // info only reads files, so it runs before CreateFolders and never creates the home folders.
  if (command == "info") return CommandInfo(rest, folders, settings, out, err);
  // An unknown command is rejected before any folder is created.
  if (command != "add" && command != "aov" && command != "export")
    return UsageError(err, "unknown command " + command);

  std::string folderError;
  if (!CreateFolders(folders, &folderError)) {
    err << "morvane: " << folderError << "\n";
    return 1;
  }
  // Each command gets the same fresh settings, with exportHjd already taken from the global
  // options.
  if (command == "add") return CommandAdd(rest, folders, settings, out, err);
  if (command == "aov") return CommandAov(rest, folders, settings, out, err);
  return CommandExport(rest, folders, settings, out, err);
}

}  // namespace morvane
