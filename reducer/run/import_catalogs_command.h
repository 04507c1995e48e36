// "kestrune import-catalogs": builds CATALOGS/tycho2.cat and gcvs.cat from
// the published Tycho-2 and GCVS 5.1 files, with the same code as the
// window's "Import catalogues..." dialog.
#pragma once

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

#include "reducer/catalogs/catalogue_import.h"

namespace kestrune {

struct ImportCatalogsArguments {
  std::string baseFolder;          // "" = the working folder
  CatalogueImportRequest request;  // outFolder "" = <base>/CATALOGS
};

// Parses the arguments after "import-catalogs":
//   [--base DIR] --tycho2 FILE... --gcvs FILE [--out DIR] [--mag-limit L]
// "--tycho2" takes every following argument up to the next option (and may
// be repeated). Returns "" or the usage error.
std::string ParseImportCatalogsArguments(const std::vector<std::string>& args, ImportCatalogsArguments& parsed);

// Runs the import: the report lines to `out`, the progress ("Importing:
// 42%") and any failure to `err`. Ctrl-C (*interrupt) stops it before
// anything is written. kExitSuccess or kExitFailure.
int RunImportCatalogsCommand(const ImportCatalogsArguments& args, std::ostream& out, std::ostream& err,
                             const std::atomic<bool>* interrupt);

}  // namespace kestrune
