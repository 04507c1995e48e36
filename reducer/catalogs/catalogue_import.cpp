/*
 * Builds the binary Tycho-2 catalogue and the text GCVS catalogue from their input files.
 * ImportCatalogues reads every input fully into memory first, Tycho-2 lines becoming 16-byte
 * records and GCVS lines formatted text, while the report counts every line left out and why; then
 * it sorts and deduplicates the records, creates the output folder and writes each output
 * atomically. ReadLines drives both readers, checking cancellation and reporting progress every
 * kCheckEvery lines through one ProgressMeter that spans the bytes of all inputs. Any failure
 * records its status, file and reason through Fail and ends the import, and
 * CatalogueImportReportLines turns a report into log lines.
 */
#include "reducer/catalogs/catalogue_import.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "common/atomic_file.h"
#include "reducer/catalogs/catalogue_input.h"
#include "reducer/catalogs/gcvs_records.h"
#include "common/text_format.h"
#include "reducer/catalogs/tycho2_records.h"

// The records are written to disk as raw memory, so any padding would put extra bytes into every
// record of the file.
static_assert(sizeof(kestrune::TychoRecord) == 16, "a record is the 16 bytes of the file");

namespace kestrune {
namespace {

// Shortest line of the main catalogue with its line end; for reserving.
constexpr uint64_t kTychoLineBytes = 207;
// Lines between two looks at progress and cancellation.
constexpr long kCheckEvery = 4096;

// Calls the callback only when the whole percent changes, so millions of lines cause at most 101
// calls; 512 of 2048 bytes reports 25.
class ProgressMeter {
 public:
  ProgressMeter(uint64_t totalBytes, const ImportProgress& progress) : total_(totalBytes), progress_(progress) {}

  void Report(uint64_t bytesDone) {
    if (!progress_) return;
    // A total of 0 reports 100, and the result is clamped at 100 in case the counted bytes exceed
    // the total.
    const int percent = total_ == 0 ? 100 : static_cast<int>(std::min<uint64_t>(100, bytesDone * 100 / total_));
    if (percent != last_) {
      last_ = percent;
      progress_(percent);
    }
  }

 private:
  uint64_t total_;
  // Only a reference is held, so the callback must outlive the meter, as it does inside
  // ImportCatalogues.
  const ImportProgress& progress_;
  int last_ = -1;
};

// A null flag means the import can never be cancelled.
bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

void NoteUnreadable(CatalogueImportReport& report, const std::string& file, long lineNumber,
                    const std::string& problem) {
  ++report.unreadableCount;
  // Every unreadable line is counted, but details are kept only for the first kShownUnreadable.
  if (report.firstUnreadable.size() < kShownUnreadable) report.firstUnreadable.push_back({file, lineNumber, problem});
}

// Returns false so callers can return its result directly; it overwrites any earlier status, file
// and reason.
bool Fail(CatalogueImportReport& report, CatalogueImportStatus status, const std::string& file,
          const std::string& why = std::string()) {
  report.status = status;
  report.failedFile = file;
  report.failure = why;
  return false;
}

// Reads every line of one input file into `handle`, with progress and
// cancellation. `bytesBefore` counts the files already read.
template <typename LineHandler>
bool ReadLines(const std::string& path, CatalogueImportReport& report, ProgressMeter& meter, uint64_t bytesBefore,
               const std::atomic<bool>* cancel, LineHandler handle) {
  CatalogueInput input;
  std::string why;
  if (!input.Open(path, why)) return Fail(report, CatalogueImportStatus::CannotOpenInput, path, why);
  std::string_view line;
  long lineNumber = 0;
  while (input.NextLine(line)) {
    // Line numbers start at 1 and count every line, blank ones included, so they match the file.
    ++lineNumber;
    handle(line, lineNumber);
    if (lineNumber % kCheckEvery == 0) {
      // Cancellation is checked every kCheckEvery lines and once more after the loop, so a request
      // between checks still fails the file.
      if (Cancelled(cancel)) return Fail(report, CatalogueImportStatus::Cancelled, path);
      meter.Report(bytesBefore + input.BytesConsumed());
    }
  }
  // NextLine returns false both at the end and on an error, so the error is told apart only here.
  if (input.Failed()) return Fail(report, CatalogueImportStatus::CannotReadInput, path, input.Error());
  if (Cancelled(cancel)) return Fail(report, CatalogueImportStatus::Cancelled, path);
  return true;
}

bool ReadTycho(const CatalogueImportRequest& request, CatalogueImportReport& report, ProgressMeter& meter,
               uint64_t& bytesDone, const std::atomic<bool>* cancel, std::vector<TychoRecord>& records) {
  uint64_t expected = 0;
  // Each line holds at least 207 bytes, so size / 207 bounds the line count when the hint is the
  // true size: 20,700,000 bytes reserve 100,016 records.
  for (const std::string& path : request.tychoFiles) expected += UncompressedSizeHint(path) / kTychoLineBytes;
  records.reserve(static_cast<size_t>(expected + 16));

  for (const std::string& path : request.tychoFiles) {
    const bool read = ReadLines(path, report, meter, bytesDone, cancel, [&](std::string_view line, long number) {
      // Blank lines return before counting, so they never enter tychoLines; every other line lands
      // in exactly one bucket.
      if (line.find_first_not_of(' ') == std::string_view::npos) return;
      ++report.tychoLines;
      const TychoLine parsed = ParseTychoLine(line);
      switch (parsed.kind) {
        case TychoLineKind::Damaged:
          NoteUnreadable(report, path, number, parsed.problem);
          return;
        case TychoLineKind::NoMagnitude:
          ++report.tychoNoMagnitude;
          return;
        case TychoLineKind::Star:
          break;
      }
      // Only the V magnitude is compared, and a star exactly at the limit is kept.
      if (request.magnitudeLimit && parsed.star.v > *request.magnitudeLimit) {
        ++report.tychoFainter;
        return;
      }
      TychoRecord record;
      if (!EncodeTychoRecord(parsed.star, record)) {
        ++report.tychoMotionTooLarge;
        return;
      }
      records.push_back(record);
    });
    if (!read) return false;
    // On-disk sizes advance bytesDone, so the next file's progress starts where this one ended.
    bytesDone += FileSizeOnDisk(path);
    meter.Report(bytesDone);
  }
  // Lines left out for no magnitude or faintness still count as readable, so an input of only
  // faint stars passes with nothing written; the failure names the first file.
  const long readable = report.tychoLines - report.unreadableCount;
  if (readable == 0)
    return Fail(report, CatalogueImportStatus::NoRecordsFound, request.tychoFiles.front(),
                "not one Tycho-2 record in the input");
  return true;
}

bool ReadGcvs(const CatalogueImportRequest& request, CatalogueImportReport& report, ProgressMeter& meter,
              uint64_t& bytesDone, const std::atomic<bool>* cancel, std::string& text) {
  // The count already holds Tycho-2's damaged lines, so only the GCVS share is subtracted below.
  const long unreadableBefore = report.unreadableCount;
  const bool read =
      ReadLines(request.gcvsFile, report, meter, bytesDone, cancel, [&](std::string_view line, long number) {
        const GcvsLine parsed = ParseGcvsLine(line);
        if (parsed.kind == GcvsLineKind::Blank) return;
        ++report.gcvsLines;
        switch (parsed.kind) {
          case GcvsLineKind::Damaged:
            NoteUnreadable(report, request.gcvsFile, number, parsed.problem);
            return;
          case GcvsLineKind::NoPosition:
            ++report.gcvsNoPosition;
            return;
          case GcvsLineKind::NoMagnitude:
            ++report.gcvsNoMagnitude;
            return;
          case GcvsLineKind::Variable:
          case GcvsLineKind::Blank:
            break;
        }
        if (request.magnitudeLimit && parsed.variable.magnitude > *request.magnitudeLimit) {
          ++report.gcvsFainter;
          return;
        }
        text += FormatGcvsCatalogueLine(parsed.variable);
        ++report.gcvsWritten;
      });
  if (!read) return false;
  bytesDone += FileSizeOnDisk(request.gcvsFile);
  meter.Report(bytesDone);
  if (report.gcvsLines - (report.unreadableCount - unreadableBefore) == 0)
    return Fail(report, CatalogueImportStatus::NoRecordsFound, request.gcvsFile, "not one GCVS line in the input");
  return true;
}

}  // namespace

// The final return covers values outside the listed enumerators.
std::string CatalogueImportStatusMessage(CatalogueImportStatus status) {
  switch (status) {
    case CatalogueImportStatus::Ok:
      return "Catalogues imported";
    case CatalogueImportStatus::NothingToImport:
      return "No Tycho-2 file and no GCVS file given";
    case CatalogueImportStatus::CannotOpenInput:
      return "Cannot open an input file";
    case CatalogueImportStatus::CannotReadInput:
      return "Cannot read an input file to its end";
    case CatalogueImportStatus::NoRecordsFound:
      return "No readable record in an input";
    case CatalogueImportStatus::CannotCreateFolder:
      return "Cannot create the output folder";
    case CatalogueImportStatus::CannotWriteOutput:
      return "Cannot write an output file";
    case CatalogueImportStatus::Cancelled:
      return "Import cancelled; nothing written";
  }
  return "Unknown status";
}

CatalogueImportReport ImportCatalogues(const CatalogueImportRequest& request, const ImportProgress& progress,
                                       const std::atomic<bool>* cancel) {
  namespace fs = std::filesystem;
  CatalogueImportReport report;
  const bool haveTycho = !request.tychoFiles.empty();
  const bool haveGcvs = !request.gcvsFile.empty();
  if (!haveTycho && !haveGcvs) {
    report.status = CatalogueImportStatus::NothingToImport;
    return report;
  }

  uint64_t totalBytes = 0;
  for (const std::string& path : request.tychoFiles) totalBytes += FileSizeOnDisk(path);
  if (haveGcvs) totalBytes += FileSizeOnDisk(request.gcvsFile);
  ProgressMeter meter(totalBytes, progress);
  // Reports 0 percent before any reading starts.
  meter.Report(0);
  uint64_t bytesDone = 0;

  // Read everything first, so a bad input changes nothing on disk.
  std::vector<TychoRecord> records;
  // Tycho-2 is read first, so its failure stops the import before the GCVS file is opened.
  if (haveTycho && !ReadTycho(request, report, meter, bytesDone, cancel, records)) return report;
  std::string gcvsText;
  if (haveGcvs && !ReadGcvs(request, report, meter, bytesDone, cancel, gcvsText)) return report;

  if (haveTycho) {
    // std::unique drops only consecutive equal records, which is why the sort comes first: 5
    // records holding two equal pairs leave 3 written and 2 duplicates.
    std::sort(records.begin(), records.end(), TychoRecordBefore);
    const auto end = std::unique(records.begin(), records.end());
    report.tychoDuplicates = static_cast<long>(records.end() - end);
    records.erase(end, records.end());
    report.tychoWritten = static_cast<long>(records.size());
  }
  // This is the last cancellation check; from here the import runs to the end.
  if (Cancelled(cancel)) {
    report.status = CatalogueImportStatus::Cancelled;
    return report;
  }

  std::error_code ec;
  // The error code is not tested; is_directory decides, so an existing folder passes, and the
  // reason is empty when ec is clear.
  fs::create_directories(request.outFolder, ec);
  if (!fs::is_directory(request.outFolder)) {
    Fail(report, CatalogueImportStatus::CannotCreateFolder, request.outFolder, ec ? ec.message() : "");
    return report;
  }

  if (haveTycho) {
    const std::string path = (fs::path(request.outFolder) / "tycho2.cat").string();
    // The records are already the file's bytes.
    const std::string_view bytes(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(TychoRecord));
    // Tycho-2 is written before GCVS, so if the GCVS write fails, tycho2.cat is already replaced
    // and tychoOutput set.
    const tellwyn::AtomicWriteResult written = tellwyn::WriteFileAtomically(path, bytes);
    if (!written.ok()) {
      Fail(report, CatalogueImportStatus::CannotWriteOutput, path, tellwyn::AtomicWriteMessage(written, path));
      return report;
    }
    report.tychoOutput = path;
  }
  if (haveGcvs) {
    const std::string path = (fs::path(request.outFolder) / "gcvs.cat").string();
    const tellwyn::AtomicWriteResult written = tellwyn::WriteFileAtomically(path, gcvsText);
    if (!written.ok()) {
      Fail(report, CatalogueImportStatus::CannotWriteOutput, path, tellwyn::AtomicWriteMessage(written, path));
      return report;
    }
    report.gcvsOutput = path;
  }
  report.status = CatalogueImportStatus::Ok;
  return report;
}

namespace {

// "  left out: 3 without a position, 1 fainter than the limit": the counts
// that are not 0, with what they count; nothing when all are 0.
void AddLeftOutLine(std::vector<std::string>& lines,
                    std::initializer_list<std::pair<long, const char*>> counts) {
  // Counts keep the order given, joined by ", ".
  std::string left;
  for (const auto& [n, what] : counts) {
    if (n == 0) continue;
    left += (left.empty() ? "" : ", ") + std::to_string(n) + " " + what;
  }
  if (!left.empty()) lines.push_back("  left out: " + left);
}

}  // namespace

std::vector<std::string> CatalogueImportReportLines(const CatalogueImportReport& r) {
  std::vector<std::string> lines;
  const auto count = [](long n) { return std::to_string(n); };
  // Each section appears only once its output was written, while unreadable lines and a failure
  // status appear in any case.
  if (!r.tychoOutput.empty()) {
    lines.push_back("Tycho-2: " + count(r.tychoWritten) + " stars written to " + r.tychoOutput + " (" +
                    count(r.tychoLines) + " lines read)");
    AddLeftOutLine(lines, {{r.tychoNoMagnitude, "without BT and VT"},
                           {r.tychoFainter, "fainter than the limit"},
                           {r.tychoMotionTooLarge, "with a proper motion beyond 3276.7 mas/yr"},
                           {r.tychoDuplicates, "duplicate records"}});
  }
  if (!r.gcvsOutput.empty()) {
    lines.push_back("GCVS: " + count(r.gcvsWritten) + " variables written to " + r.gcvsOutput + " (" +
                    count(r.gcvsLines) + " lines read)");
    AddLeftOutLine(lines, {{r.gcvsNoPosition, "without a position"},
                           {r.gcvsNoMagnitude, "without a magnitude"},
                           {r.gcvsFainter, "fainter than the limit"}});
  }
  if (r.unreadableCount > 0) {
    // "(the first N shown)" is added only when more lines were counted than kept.
    lines.push_back("Lines that could not be read: " + count(r.unreadableCount) +
                    (r.unreadableCount > static_cast<long>(r.firstUnreadable.size()) ? " (the first " +
                     std::to_string(r.firstUnreadable.size()) + " shown)" : ""));
    for (const UnreadableLine& u : r.firstUnreadable)
      lines.push_back("  " + u.file + " line " + std::to_string(u.lineNumber) + ": " + u.problem);
  }
  // The status line comes last, with the failed file and reason appended only when set.
  if (r.status != CatalogueImportStatus::Ok) {
    std::string line = CatalogueImportStatusMessage(r.status);
    if (!r.failedFile.empty()) line += ": " + r.failedFile;
    if (!r.failure.empty()) line += " (" + r.failure + ")";
    lines.push_back(line);
  }
  return lines;
}

}  // namespace kestrune
