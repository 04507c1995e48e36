/*
 * Parses the arguments of the import-catalogs command into a CatalogueImportRequest and runs the
 * import. ParseImportCatalogsArguments fills ImportCatalogsArguments and returns the first usage
 * error. RunImportCatalogsCommand then fills in a default output folder, calls ImportCatalogues
 * with a progress callback and prints the report lines.
 */
#include "reducer/run/import_catalogs_command.h"

#include "common/command_arguments.h"
#include "reducer/run/command_line.h"
#include "reducer/run/run_folders.h"
#include "common/text_format.h"

namespace kestrune {
namespace {

// Needs more than the two dashes, so a lone "--" or "-x" is taken as a file name, not as an
// option.
bool IsOption(const std::string& arg) { return arg.size() > 2 && arg.compare(0, 2, "--") == 0; }

}  // namespace

std::string ParseImportCatalogsArguments(const std::vector<std::string>& args, ImportCatalogsArguments& parsed) {
  CatalogueImportRequest& r = parsed.request;
  tellwyn::ArgumentCursor cursor(args, tellwyn::OptionValueForm::kNextArgumentOrEquals);
  std::string error;
  bool haveGcvs = false;
  while (!cursor.Done() && error.empty()) {
    std::string v;
    // Takes the bare "--tycho2" first; the "--tycho2=FILE" form falls to the next branch and adds
    // one file.
    if (cursor.TakeFlag("--tycho2")) {
      const size_t before = r.tychoFiles.size();
      while (!cursor.Done() && !IsOption(cursor.Peek())) r.tychoFiles.push_back(cursor.Take());
      // "--tycho2 --gcvs g.dat" collects nothing before the next option, so this is an error
      // rather than an empty list.
      if (r.tychoFiles.size() == before) error = "--tycho2 needs at least one FILE";
    } else if (cursor.TakeOption("--tycho2", v, error)) {
      if (error.empty()) r.tychoFiles.push_back(v);
    } else if (cursor.TakeOption("--gcvs", v, error)) {
      // Duplicates are found by haveGcvs, not by gcvsFile, because the value given may be empty;
      // an empty value is caught after the loop.
      if (error.empty() && haveGcvs) error = "--gcvs given twice";
      r.gcvsFile = v;
      haveGcvs = true;
    } else if (cursor.TakeOption("--out", v, error)) {
      r.outFolder = v;
    } else if (cursor.TakeOption("--base", v, error)) {
      parsed.baseFolder = v;
    } else if (cursor.TakeOption("--mag-limit", v, error)) {
      const auto limit = tellwyn::ParseDouble(v);
      if (error.empty() && !limit) error = "--mag-limit: '" + v + "' is not a number";
      r.magnitudeLimit = limit;
    } else {
      error = "unexpected argument '" + cursor.Peek() + "' for import-catalogs";
    }
  }
  // At least one catalogue source is needed; --out, --base and --mag-limit alone do nothing.
  if (error.empty() && r.tychoFiles.empty() && r.gcvsFile.empty())
    error = "import-catalogs needs --tycho2 FILE... and/or --gcvs FILE";
  if (error.empty() && haveGcvs && r.gcvsFile.empty()) error = "--gcvs needs a FILE";
  return error;
}

int RunImportCatalogsCommand(const ImportCatalogsArguments& args, std::ostream& out, std::ostream& err,
                             const std::atomic<bool>* interrupt) {
  CatalogueImportRequest request = args.request;
  // With no --out, the folder is <base>/CATALOGS/, where base is the working folder when --base is
  // absent.
  if (request.outFolder.empty()) request.outFolder = MakeReducerFolders(args.baseFolder).catalogFolder;
  bool shown = false;
  const auto progress = [&](int percent) {
    err << "\rImporting: " << percent << "%" << std::flush;
    shown = true;
  };
  const CatalogueImportReport report = ImportCatalogues(request, progress, interrupt);
  // Ends the "\r"-overwritten progress line, but only when a percentage was actually printed.
  if (shown) err << '\n';
  const std::vector<std::string> lines = CatalogueImportReportLines(report);
  for (const std::string& line : lines) {
    // The failure, always last, goes where errors go.
    const bool failureLine = report.status != CatalogueImportStatus::Ok && &line == &lines.back();
    (failureLine ? err : out) << (failureLine ? "kestrune: " : "") << line << '\n';
  }
  out << std::flush;
  // The report status alone decides the exit code; the printed lines do not.
  return report.status == CatalogueImportStatus::Ok ? kExitSuccess : kExitFailure;
}

}  // namespace kestrune
