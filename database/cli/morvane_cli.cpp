#include "morvane_cli.h"

#include <filesystem>
#include <optional>
#include <ostream>

#include "add_observations.h"
#include "aov_search.h"
#include "database_model.h"
#include "database_sink.h"
#include "dbe_file.h"
#include "exports.h"
#include "folders.h"
#include "grid_model.h"
#include "star_statistics.h"
#include "text_format.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

// Message boxes become lines: confirmations on standard output, errors on
// standard error. Progress texts are printed when they change.
class ConsoleSink : public DatabaseSink {
 public:
  ConsoleSink(std::ostream& out, std::ostream& err, bool showProgress)
      : out_(out), err_(err), showProgress_(showProgress) {}

  void ShowMessage(const std::string& caption, const std::string& text) override {
    if (caption == kMessageCaption) out_ << text << "\n";
    else err_ << caption << " " << text << "\n";
  }
  void SetProgressText(const std::string& text) override {
    if (showProgress_ && text != lastProgress_) err_ << text << "\n";
    lastProgress_ = text;
  }

 private:
  std::ostream& out_;
  std::ostream& err_;
  bool showProgress_;
  std::string lastProgress_;
};

struct CommonOptions {
  std::optional<fs::path> home;
  bool exportHjd = true;
};

int UsageError(std::ostream& err, const std::string& what) {
  err << "morvane: " << what << "\n" << "Try 'morvane --help'.\n";
  return 2;
}

bool ParseNumber(const std::string& text, double& value) {
  auto parsed = tellwyn::ParseDouble(text);
  if (!parsed) return false;
  value = *parsed;
  return true;
}

bool LoadAndAnalyse(const fs::path& path, PhotometryDatabase& db, DatabaseSettings& settings, DatabaseSink& sink,
                    StarStatistics* stats = nullptr) {
  if (!LoadDatabase(path, db, settings, sink)) return false;
  StarStatistics s = AnalyseStars(db, settings.minDataPoints, sink);
  if (stats) *stats = s;
  return true;
}

std::string CountsLine(const StarStatistics& s) {
  return "VAR: " + std::to_string(s.var) + "  COM: " + std::to_string(s.com) + "  VIS: " + std::to_string(s.vis) +
         "  TOT: " + std::to_string(s.tot);
}

int CommandAdd(const std::vector<std::string>& files, const MorvaneFolders& folders, DatabaseSettings& settings,
               std::ostream& out, std::ostream& err) {
  if (files.empty()) return UsageError(err, "add needs at least one PHT file");
  ConsoleSink sink(out, err, false);
  FieldRegistry registry = RefreshRegistry(folders.dbeFolder);
  std::vector<fs::path> paths(files.begin(), files.end());
  std::vector<AddFileResult> results = AddObservations(paths, folders, registry, settings, sink);
  bool all = true;
  for (const AddFileResult& r : results) {
    out << (r.stored ? "stored  " : "skipped ") << r.path.string() << "\n";
    all = all && r.stored;
  }
  return all ? 0 : 1;
}

int CommandInfo(const std::vector<std::string>& args, DatabaseSettings& settings, std::ostream& out,
                std::ostream& err) {
  if (args.size() != 1) return UsageError(err, "info needs one DBE file");
  ConsoleSink sink(out, err, false);
  PhotometryDatabase db;
  StarStatistics stats;
  if (!LoadAndAnalyse(args[0], db, settings, sink, &stats)) return 1;
  DatabaseGridModel grid(db, settings, sink);
  out << "Field: " << db.fieldName << "\n";
  out << "Magnitude offset: " << tellwyn::FormatFixed(settings.magnitudeOffset, 0, 4) << "\n";
  out << "Stars: " << db.StarCount() << "\n";
  out << "Observations: " << db.ObservationCount() << "\n";
  out << "Cells: " << db.CellCount() << "\n";
  out << "Shown from: " << settings.minDataPoints << " cells\n";
  out << CountsLine(stats) << "\n";
  for (int row = 1; row < grid.RowCount(); ++row) {
    int32_t k = grid.StarOfRow(row);
    const DatabaseStar& star = db.stars[k];
    out << row << ") " << FormatStarName(star) << " " << tellwyn::FormatFixed(star.meanMag + settings.magnitudeOffset, 0, 4)
        << " " << tellwyn::FormatFixed(star.sigmaMag, 0, 4) << " " << db.counts[k] << (star.variable == 1 ? " VARIABLE" : "")
        << "\n";
  }
  return 0;
}

int CommandAov(const std::vector<std::string>& args, const MorvaneFolders& folders, DatabaseSettings& settings,
               std::ostream& out, std::ostream& err) {
  AovOptions options;
  std::optional<int> minPoints;
  bool save = true;
  std::string dbePath;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](double& target) {
      if (i + 1 >= args.size() || !ParseNumber(args[i + 1], target)) return false;
      ++i;
      return true;
    };
    double number = 0.0;
    if (a == "--min-period") {
      if (!value(options.minPeriod)) return UsageError(err, "--min-period needs a number");
    } else if (a == "--max-period") {
      if (!value(options.maxPeriod)) return UsageError(err, "--max-period needs a number");
    } else if (a == "--threshold") {
      if (!value(options.threshold)) return UsageError(err, "--threshold needs a number");
    } else if (a == "--accuracy") {
      if (!value(options.accuracy)) return UsageError(err, "--accuracy needs a number");
    } else if (a == "--harmonics") {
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
    } else if (a == "--no-save") {
      save = false;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError(err, "unknown aov option " + a);
    } else if (dbePath.empty()) {
      dbePath = a;
    } else {
      return UsageError(err, "aov takes one DBE file");
    }
  }
  if (dbePath.empty()) return UsageError(err, "aov needs a DBE file");
  if (!(options.minPeriod > 0) || !(options.maxPeriod > 0) || !(options.accuracy > 0))
    return UsageError(err, "the periods and the accuracy must be greater than 0");

  ConsoleSink sink(out, err, true);
  PhotometryDatabase db;
  if (!LoadDatabase(dbePath, db, settings, sink)) return 1;
  if (minPoints) settings.minDataPoints = *minPoints;
  AnalyseStars(db, settings.minDataPoints, sink);
  AovRunResult result = RunAoVSearch(db, settings, options, folders.variablesFolder, sink);
  if (!result.ran) return 1;
  StarStatistics stats = AnalyseStars(db, settings.minDataPoints, sink);
  out << CountsLine(stats) << "\n";
  for (int32_t k : result.variables) out << "VARIABLE " << FormatStarName(db.stars[k]) << "\n";
  if (save) {
    if (!SaveDatabase(dbePath, db, settings, sink)) return 1;
    out << "Saved " << dbePath << "\n";
  }
  return 0;
}

int CommandExport(const std::vector<std::string>& args, const MorvaneFolders& folders, DatabaseSettings& settings,
                  std::ostream& out, std::ostream& err) {
  if (args.empty()) return UsageError(err, "export needs a kind: list, pht, multicolor or lightcurve");
  const std::string& kind = args[0];
  const bool lightcurve = kind == "lightcurve";
  if (kind != "list" && kind != "pht" && kind != "multicolor" && !lightcurve)
    return UsageError(err, "unknown export kind " + kind);
  if (args.size() != (lightcurve ? 3u : 2u))
    return UsageError(err, lightcurve ? "export lightcurve needs a DBE file and a star name or grid row"
                                      : "export " + kind + " needs one DBE file");
  ConsoleSink sink(out, err, false);
  PhotometryDatabase db;
  if (!LoadAndAnalyse(args[1], db, settings, sink)) return 1;
  DatabaseGridModel grid(db, settings, sink);
  bool ok = false;
  if (kind == "list") ok = ExportStarList(db, settings, folders.variablesFolder, sink);
  else if (kind == "pht") ok = ExportPhtRows(db, settings, folders.variablesFolder, sink);
  else if (kind == "multicolor") ok = ExportMulticolor(grid, db.fieldName, folders.variablesFolder, sink);
  else {
    const std::string& which = args[2];
    int row = -1;
    if (auto number = tellwyn::ParseInteger(which)) {
      row = static_cast<int>(*number);
    } else {
      for (int r = 1; r < grid.RowCount() && row < 0; ++r)
        if (FormatStarName(db.stars[grid.StarOfRow(r)]) == which) row = r;
    }
    if (grid.StarOfRow(row) < 0) {
      err << "morvane: no shown star '" << which << "' in " << args[1] << "\n";
      return 1;
    }
    ok = ExportLightCurveOfRow(db, row, settings, folders.variablesFolder, sink);
  }
  return ok ? 0 : 1;
}

}  // namespace

std::string CommandLineUsage() {
  return "Usage:\n"
         "  morvane [--home DIR] [--no-hjd] add PHT...\n"
         "  morvane [--home DIR] [--no-hjd] aov [--min-period P] [--max-period P] [--harmonics N]\n"
         "          [--threshold T] [--accuracy A] [--min-points N] [--threads N] [--no-save] DBE\n"
         "  morvane [--home DIR] [--no-hjd] export list|pht|multicolor DBE\n"
         "  morvane [--home DIR] [--no-hjd] export lightcurve DBE STARNAME|ROW\n"
         "  morvane info DBE\n"
         "  morvane --help\n"
         "\n"
         "Databases are created in DIR/DBEs, exports and AoV light curves go to\n"
         "DIR/VARIABLES. Without --home, DIR is the program's folder when it is\n"
         "writable, else ~/.local/share/Tellwyn/Morvane.\n"
         "AoV defaults: periods 0.1 to 500 days, 2 harmonics, threshold 0.5,\n"
         "accuracy 0.1, shown stars from the database's own threshold.\n"
         "--no-hjd writes light curves with JD instead of heliocentric JD.\n";
}

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommonOptions common;
  size_t i = 0;
  for (; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      out << CommandLineUsage();
      return 0;
    } else if (args[i] == "--home") {
      if (i + 1 >= args.size()) return UsageError(err, "--home needs a folder");
      common.home = fs::path(args[++i]);
    } else if (args[i] == "--no-hjd") {
      common.exportHjd = false;
    } else {
      break;
    }
  }
  if (i >= args.size()) {
    out << CommandLineUsage();
    return 0;
  }
  const std::string command = args[i];
  std::vector<std::string> rest(args.begin() + static_cast<long>(i) + 1, args.end());

  DatabaseSettings settings;
  settings.exportHjd = common.exportHjd;
  if (command == "info") return CommandInfo(rest, settings, out, err);
  if (command != "add" && command != "aov" && command != "export")
    return UsageError(err, "unknown command " + command);

  MorvaneFolders folders = ChooseFolders(ProgramFolder(), common.home);
  std::string folderError;
  if (!CreateFolders(folders, &folderError)) {
    err << "morvane: " << folderError << "\n";
    return 1;
  }
  if (command == "add") return CommandAdd(rest, folders, settings, out, err);
  if (command == "aov") return CommandAov(rest, folders, settings, out, err);
  return CommandExport(rest, folders, settings, out, err);
}

}  // namespace morvane
