// The AoV search's results file, "<field folder>/aov-results.csv": one line
// per searched star, comma-separated, C locale, after the header line
//
//     name,n,period_d,power,fap,amplitude
//
// name is the star's file name (with its "-2" ... suffix when names
// repeat), period_d the best period in days (0 when no frequency was
// tried), fap the false-alarm probability, amplitude max - min of the
// magnitudes. Lines end with CR LF; the reader accepts LF too.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "database/core/database_model.h"

namespace morvane {

inline constexpr const char* kAovResultsFileName = "aov-results.csv";
inline constexpr const char* kAovResultsHeader = "name,n,period_d,power,fap,amplitude";

struct AovResultRow {
  std::string name;
  int n = 0;
  double period = 0.0;  // days
  double power = 0.0;
  double fap = 1.0;
  double amplitude = 0.0;
};

enum class AovResultsStatus {
  kOk,
  kMissing,     // no results file: no search was run for this field
  kUnreadable,  // the file exists but cannot be read
  kBadHeader,   // the first line is not the header above
  kBadRow,      // a line does not hold six well-formed fields
};

// The message for a status, naming the file (and the line for kBadRow).
std::string AovResultsMessage(AovResultsStatus status, const std::filesystem::path& path, int line);

std::filesystem::path AovResultsPath(const std::filesystem::path& fieldFolder);

// The file's text for `rows`, header first.
std::string FormatAovResults(const std::vector<AovResultRow>& rows);

// Writes the file atomically. False with `error` on failure; an existing
// file is then untouched.
bool WriteAovResults(const std::filesystem::path& path, const std::vector<AovResultRow>& rows, std::string* error);

// Reads the file. On kBadRow, `badLine` (when given) receives the 1-based line.
AovResultsStatus ReadAovResults(const std::filesystem::path& path, std::vector<AovResultRow>& rows,
                                int* badLine = nullptr);

// The row of `name`, or nullptr.
const AovResultRow* FindAovResultRow(const std::vector<AovResultRow>& rows, const std::string& name);

// The rows of a database's stars, for showing the last search's periods
// after a load: entry k is star k's row, matched by the star's file name
// among the shown stars (star_file_names.h), or nullptr for a star the
// file does not list.
std::vector<const AovResultRow*> MatchAovResultRows(const PhotometryDatabase& db, int minDataPoints,
                                                    const std::vector<AovResultRow>& rows);

}  // namespace morvane
