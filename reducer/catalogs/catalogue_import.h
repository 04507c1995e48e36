// Builds CATALOGS/tycho2.cat and CATALOGS/gcvs.cat, the two files the APC
// creator reads, from the published Tycho-2 main catalogue (catalog.dat or
// tyc2.dat.00 ... tyc2.dat.19, plain or gzip-compressed, in any order) and
// the GCVS 5.1 list gcvs5.txt. The command line and the window's import
// dialog both call ImportCatalogues.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

struct CatalogueImportRequest {
  std::vector<std::string> tychoFiles;  // empty: tycho2.cat is left as it is
  std::string gcvsFile;                 // empty: gcvs.cat is left as it is
  std::string outFolder;                // created when missing
  // Stars fainter than this (V for Tycho-2, the mean magnitude for the
  // GCVS) are left out; none when empty.
  std::optional<double> magnitudeLimit;
};

enum class CatalogueImportStatus {
  Ok,
  NothingToImport,     // neither Tycho-2 files nor a GCVS file given
  CannotOpenInput,     // an input file cannot be opened
  CannotReadInput,     // a read error or damaged/truncated compressed data
  NoRecordsFound,      // an input held not one readable record (a wrong file?)
  CannotCreateFolder,  // the output folder cannot be created
  CannotWriteOutput,   // an output file cannot be written
  Cancelled,           // stopped on request; nothing written
};

// "Cannot open an input file", ... (without the file name).
std::string CatalogueImportStatusMessage(CatalogueImportStatus status);

// A line that does not have the published layout.
struct UnreadableLine {
  std::string file;
  long lineNumber = 0;  // 1-based, in that file
  std::string problem;
};

struct CatalogueImportReport {
  CatalogueImportStatus status = CatalogueImportStatus::Ok;
  std::string failedFile;  // the file the status is about, when any
  std::string failure;     // the system's or zlib's reason, when any

  // Tycho-2.
  long tychoLines = 0;             // non-blank lines read
  long tychoWritten = 0;           // records in tycho2.cat
  long tychoNoMagnitude = 0;       // neither BT nor VT
  long tychoFainter = 0;           // V beyond the magnitude limit
  long tychoMotionTooLarge = 0;    // a proper motion beyond +-3276.7 mas/yr
  long tychoDuplicates = 0;        // the same record more than once (a file given twice)
  std::string tychoOutput;         // path written, "" when not written

  // GCVS.
  long gcvsLines = 0;              // non-blank lines read
  long gcvsWritten = 0;            // lines in gcvs.cat
  long gcvsNoPosition = 0;
  long gcvsNoMagnitude = 0;
  long gcvsFainter = 0;
  std::string gcvsOutput;

  long unreadableCount = 0;                  // every unreadable line
  std::vector<UnreadableLine> firstUnreadable;  // the first kShownUnreadable of them
};

inline constexpr size_t kShownUnreadable = 5;

// Progress in percent of the input bytes read (0..100), reported when it
// changes.
using ImportProgress = std::function<void(int percent)>;

// Reads the inputs and, when all of them could be read, writes the output
// files atomically (tycho2.cat records ordered by RA; gcvs.cat lines in the
// order of gcvs5.txt). Unreadable lines are counted and skipped. On any
// failure nothing already in the output folder changes, except that
// tycho2.cat stays replaced when only gcvs.cat could not be written. The
// import stops before writing anything once *cancel becomes true.
CatalogueImportReport ImportCatalogues(const CatalogueImportRequest& request, const ImportProgress& progress,
                                       const std::atomic<bool>* cancel = nullptr);

// The report as lines of text, as the command line prints them and the
// dialog shows them.
std::vector<std::string> CatalogueImportReportLines(const CatalogueImportReport& report);

}  // namespace kestrune
