/*
 * Writes and reads the AoV results CSV. FormatAovResults builds the text, header first, that
 * WriteAovResults hands to an atomic write. ReadAovResults splits the file into lines, checks the
 * header and parses each further line with ParseRow, and the first bad row fails the whole read.
 * MatchAovResultRows links parsed rows back to a database's stars through the file names built for
 * the shown stars. AovResultsMessage turns a read status into the text shown to the user.
 */
#include "database/core/aov_results_file.h"

#include <cmath>
#include <string_view>

#include <unordered_map>

#include "common/atomic_file.h"
#include "database/core/star_file_names.h"
#include "common/text_format.h"

namespace morvane {

namespace fs = std::filesystem;

// `line` is used only for kBadRow. kOk, and any value outside the enum (the final return), give an
// empty string.
std::string AovResultsMessage(AovResultsStatus status, const fs::path& path, int line) {
  switch (status) {
    case AovResultsStatus::kOk: return {};
    case AovResultsStatus::kMissing: return "No AoV results for this field (" + path.string() + "): run the AoV search first.";
    case AovResultsStatus::kUnreadable: return "Could not open file: " + path.string();
    case AovResultsStatus::kBadHeader:
      return "The file " + path.string() + " is not an AoV results file: its first line is not \"" +
             kAovResultsHeader + "\".";
    case AovResultsStatus::kBadRow:
      return "The file " + path.string() + " has a malformed line " + std::to_string(line) +
             ": expected name,n,period_d,power,fap,amplitude.";
  }
  return {};
}

fs::path AovResultsPath(const fs::path& fieldFolder) { return fieldFolder / kAovResultsFileName; }

// The period is written with 7 decimals, the power with 6, the fap in exponent form with 3 and the
// amplitude with 4, so a period of 0.5 days becomes "0.5000000". Every line, the header included,
// ends in CR LF.
std::string FormatAovResults(const std::vector<AovResultRow>& rows) {
  std::string text = std::string(kAovResultsHeader) + "\r\n";
  for (const AovResultRow& r : rows)
    text += r.name + "," + std::to_string(r.n) + "," + tellwyn::FormatC("%.7f,%.6f,%.3e,%.4f", r.period, r.power,
                                                                       r.fap, r.amplitude) + "\r\n";
  return text;
}

bool WriteAovResults(const fs::path& path, const std::vector<AovResultRow>& rows, std::string* error) {
  const tellwyn::AtomicWriteResult written = tellwyn::WriteFileAtomically(path, FormatAovResults(rows));
  if (!written.ok() && error) *error = tellwyn::AtomicWriteMessage(written, path);
  return written.ok();
}

namespace {

// Splits at every comma with no quoting. "a,,b" gives three fields, the middle one empty; a line
// without a comma gives one field; a trailing comma adds an empty last field.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t from = 0;
  for (;;) {
    size_t comma = line.find(',', from);
    fields.push_back(line.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  return fields;
}

// Needs exactly six fields and a non-empty name. n must lie in 0..2147483647 so the cast to int
// cannot overflow. The period must be finite and not negative. The fap test is written negated so
// that NaN fails it. Power and amplitude only have to parse.
bool ParseRow(std::string_view line, AovResultRow& row) {
  const std::vector<std::string_view> f = SplitFields(line);
  if (f.size() != 6 || f[0].empty()) return false;
  auto n = tellwyn::ParseInteger(f[1]);
  auto period = tellwyn::ParseDouble(f[2]);
  auto power = tellwyn::ParseDouble(f[3]);
  auto fap = tellwyn::ParseDouble(f[4]);
  auto amplitude = tellwyn::ParseDouble(f[5]);
  if (!n || !period || !power || !fap || !amplitude || *n < 0 || *n > 2147483647) return false;
  if (!std::isfinite(*period) || *period < 0 || !(*fap >= 0.0 && *fap <= 1.0)) return false;
  row = AovResultRow{std::string(f[0]), static_cast<int>(*n), *period, *power, *fap, *amplitude};
  return true;
}

}  // namespace

// `rows` is cleared first, so every failure returns it empty. An error from fs::exists counts as a
// missing file.
AovResultsStatus ReadAovResults(const fs::path& path, std::vector<AovResultRow>& rows, int* badLine) {
  rows.clear();
  std::error_code ec;
  if (!fs::exists(path, ec)) return AovResultsStatus::kMissing;
  std::string text;
  if (!tellwyn::ReadWholeFile(path, text)) return AovResultsStatus::kUnreadable;
  std::string_view rest(text);
  int lineNumber = 0;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Strips one CR before the LF, so CR LF and LF files read the same.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNumber;
    if (lineNumber == 1) {
      // The first line must equal the header exactly: no extra spaces or fields.
      if (line != kAovResultsHeader) return AovResultsStatus::kBadHeader;
      continue;
    }
    // Tolerates one blank last line, such as a doubled final line break. A blank line elsewhere
    // reaches ParseRow as one empty field and fails as kBadRow.
    if (line.empty() && rest.empty()) break;
    AovResultRow row;
    if (!ParseRow(line, row)) {
      rows.clear();
      if (badLine) *badLine = lineNumber;
      return AovResultsStatus::kBadRow;
    }
    rows.push_back(std::move(row));
  }
  // An empty file never enters the loop and counts as a bad header. A file holding only the header
  // is kOk with no rows.
  if (lineNumber == 0) return AovResultsStatus::kBadHeader;
  return AovResultsStatus::kOk;
}

// Linear search; the first row with the name wins.
const AovResultRow* FindAovResultRow(const std::vector<AovResultRow>& rows, const std::string& name) {
  for (const AovResultRow& r : rows)
    if (r.name == name) return &r;
  return nullptr;
}

std::vector<const AovResultRow*> MatchAovResultRows(const PhotometryDatabase& db, int minDataPoints,
                                                    const std::vector<AovResultRow>& rows) {
  // One entry per database star. Stars that are not shown stay nullptr.
  std::vector<const AovResultRow*> matched(db.stars.size(), nullptr);
  std::unordered_map<std::string, const AovResultRow*> byName;
  // emplace keeps the first row when a name repeats in the file.
  for (const AovResultRow& r : rows) byName.emplace(r.name, &r);
  const std::vector<int32_t> shown = ShownStars(db, minDataPoints);
  // Names are built for the shown stars in shown order, as RunAoVSearch builds them before it
  // writes the file. So names.names[i] belongs to shown[i].
  const StarFileNames names = MakeStarFileNames(db, shown);
  for (size_t i = 0; i < shown.size(); ++i) {
    auto it = byName.find(names.names[i]);
    if (it != byName.end()) matched[shown[i]] = it->second;
  }
  return matched;
}

}  // namespace morvane
