/*
 * Builds and writes a star's observations as an AAVSO Extended Format submission.
 * ExportAavsoReport first rejects an unsafe field label, then has FormatAavsoReport check the
 * observer code, star identifier, chart and filter in that order and build the text, and only
 * after that writes the file and reports through the sink. FormatAavsoReport stops at the first
 * failed check and returns its status together with the offending value in `detail`, which
 * AavsoMessage turns into the text the user sees. The file is written only when every check
 * passes.
 */
#include "database/core/aavso_export.h"

#include <algorithm>
#include <cmath>

#include "common/atomic_file.h"
#include "database/core/exports.h"
#include "database/core/folders.h"
#include "database/core/star_file_names.h"
#include "common/text_format.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

// The filter codes of the AAVSO's submission format that a CCD observer's
// field label can carry.
constexpr const char* kFilterCodes[] = {"U",  "B",   "V",   "R",   "I",     "J",     "H",  "K",  "TG", "TB", "TR",
                                        "CV", "CR",  "SZ",  "SU",  "SG",    "SR",    "SI", "STU", "STV", "STB",
                                        "STY", "STHBW", "STHBN", "MA", "MB", "MI", "ZS", "Y",  "HA", "HAC"};

// Rejects commas, which would break the comma-delimited rows, and control characters including
// DEL. Bytes of 0x80 and above pass, and an empty string passes too.
bool IsPlainText(const std::string& text) {
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return c == ',' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Only ASCII letters and digits are accepted, so accented or punctuated codes fail.
bool IsObscode(const std::string& code) {
  if (code.empty() || code.size() > 10) return false;
  return std::all_of(code.begin(), code.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

}  // namespace

std::string AavsoMessage(AavsoStatus status, const std::string& detail) {
  switch (status) {
    case AavsoStatus::kOk: return {};
    case AavsoStatus::kBadObscode:
      return "The observer code '" + detail + "' is not an AAVSO observer code (1 to 10 letters and digits).";
    case AavsoStatus::kBadStarId:
      return "The star identifier '" + detail + "' cannot be written: it must be 1 to 30 characters without commas.";
    case AavsoStatus::kBadChart: return "The chart identifier '" + detail + "' cannot be written: it has a comma.";
    case AavsoStatus::kBadFilter:
      return "The field '" + detail + "' names no AAVSO filter (its label should begin with one, as in V_FIELD).";
    case AavsoStatus::kNoStar: return "There is no such star in the database.";
    case AavsoStatus::kWriteFailed: return "Could not open file: " + detail;
  }
  // Reached only for a value outside the listed enumerators.
  return {};
}

std::string AavsoFilterOfField(const std::string& fieldName) {
  // With no "_" the whole label is the candidate: "V" gives V, while "V_RTAND" is cut to "V" first
  // and also gives V.
  const std::string code = fieldName.substr(0, fieldName.find('_'));
  for (const char* known : kFilterCodes)
    if (code == known) return code;
  return {};
}

AavsoStatus FormatAavsoReport(const PhotometryDatabase& db, int32_t star, const DatabaseSettings& settings,
                              const std::string& starFileName, const AavsoOptions& options, std::string& text,
                              std::string& detail) {
  // Both outputs are cleared first, so a failure never leaves text from an earlier call.
  text.clear();
  detail.clear();
  if (!IsObscode(options.obscode)) {
    detail = options.obscode;
    return AavsoStatus::kBadObscode;
  }
  // The star file name stands in for an empty starId and is then checked by the same rules.
  const std::string starId = options.starId.empty() ? starFileName : options.starId;
  if (starId.empty() || starId.size() > 30 || !IsPlainText(starId)) {
    detail = starId;
    return AavsoStatus::kBadStarId;
  }
  if (!IsPlainText(options.chart)) {
    detail = options.chart;
    return AavsoStatus::kBadChart;
  }
  const std::string filter = AavsoFilterOfField(db.fieldName);
  if (filter.empty()) {
    detail = db.fieldName;
    return AavsoStatus::kBadFilter;
  }
  // The star is checked only after the text checks, so a bad observer code is reported even for a
  // missing star. A count of zero or less means the star has no cell block.
  if (star < 0 || star >= db.StarCount() || db.counts[star] <= 0) return AavsoStatus::kNoStar;

  const DatabaseStar& s = db.stars[star];
  // Any nonzero offset, negative ones included, marks the magnitudes as standard.
  const std::string mtype = settings.magnitudeOffset != 0.0f ? "STD" : "DIF";
  const std::string chart = options.chart.empty() ? "na" : options.chart;
  // The header lines end in CRLF, the same as the data rows.
  text = "#TYPE=EXTENDED\r\n#OBSCODE=" + options.obscode + "\r\n#SOFTWARE=Morvane\r\n#DELIM=,\r\n#DATE=" +
         (options.hjd ? "HJD" : "JD") + "\r\n#OBSTYPE=CCD\r\n";
  // Rows follow observation index order. Observations that have no cell in this star's block are
  // skipped.
  const int64_t blockStart = BlockStarts(db)[star];
  for (int32_t o = 0; o < db.ObservationCount(); ++o) {
    int64_t c = FindCellOfObservation(db, blockStart, db.counts[star], o);
    if (c < 0) continue;
    const DatabaseCell& cell = db.cells[c];
    // Stored times are JD minus 2450000, so the full JD is restored before the optional
    // heliocentric conversion.
    const double time = LightCurveTime(db.observationTimes[o] + 2450000.0, s, options.hjd);
    // A zero, negative, NaN or infinite error is written as na.
    const std::string err =
        cell.err > 0.0f && std::isfinite(cell.err) ? tellwyn::FormatC("%.4f", static_cast<double>(cell.err)) : "na";
    text += starId + "," + tellwyn::FormatC("%.5f", time) + "," +
            tellwyn::FormatC("%.4f", static_cast<double>(cell.mag + settings.magnitudeOffset)) + "," + err + "," +
            filter + ",NO," + mtype + ",ENSEMBLE,na,na,na,na,na," + chart + ",na\r\n";
  }
  return AavsoStatus::kOk;
}

fs::path AavsoReportPath(const fs::path& variablesFolder, const std::string& starFileName,
                         const std::string& fieldName) {
  return variablesFolder / (starFileName + "-" + FieldFilterLetter(fieldName) + "-aavso.txt");
}

AavsoStatus ExportAavsoReport(const PhotometryDatabase& db, int32_t star, const DatabaseSettings& settings,
                              const std::string& starFileName, const AavsoOptions& options,
                              const fs::path& variablesFolder, DatabaseSink& sink) {
  // An unsafe label gets its own message but still returns kBadFilter.
  if (!IsSafeFieldName(db.fieldName)) {
    sink.ShowMessage(kErrorCaption, UnsafeFieldNameMessage(db.fieldName));
    return AavsoStatus::kBadFilter;
  }
  std::string text, detail;
  AavsoStatus status = FormatAavsoReport(db, star, settings, starFileName, options, text, detail);
  if (status != AavsoStatus::kOk) {
    sink.ShowMessage(kErrorCaption, AavsoMessage(status, detail));
    return status;
  }
  const fs::path path = AavsoReportPath(variablesFolder, starFileName, db.fieldName);
  // On failure nothing is reported as written, and the message names the target path.
  if (!tellwyn::WriteFileAtomically(path, text).ok()) {
    sink.ShowMessage(kErrorCaption, AavsoMessage(AavsoStatus::kWriteFailed, path.string()));
    return AavsoStatus::kWriteFailed;
  }
  sink.ShowMessage(kMessageCaption, "AAVSO report written to file:\n'" + path.string() + "'.");
  return AavsoStatus::kOk;
}

}  // namespace morvane
