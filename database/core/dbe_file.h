// The DBE database file: binary, little-endian, no magic number.
//
//   0     64 bytes   header text "%s %8.4f" (field name, magnitude offset), NUL-ended
//   64    int32      nStars
//   68    int32      nObs
//   72    int32      counts[nStars]
//         double     observation times[nObs]
//         32 bytes   stars[nStars]: ra, dec (double), meanMag, sigmaMag (float),
//                    variable, gridRow (int32)
//         32 bytes   cells[sum of counts]: ra, dec (double), mag, err (float),
//                    observation (int32), 4 reserved bytes
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "database/core/database_model.h"
#include "database/core/database_sink.h"

namespace morvane {

enum class DbeStatus {
  Ok,
  HeaderTooLong,  // the field name and offset do not fit into the 64-byte header
  Truncated,      // the file ends before the data its counts announce
  Corrupt,        // negative counts or a length that does not match the counts
  TooManyCells,   // a star has more cells than there are observations
};

// Readable text for a DbeStatus.
const char* DbeStatusMessage(DbeStatus status);

// The 64 header bytes' text: "%s %8.4f" from the field name and offset.
std::string FormatDbeHeader(const std::string& fieldName, float magnitudeOffset);

// Serialises the database (header, counts, times, stars, cells). Fails with
// HeaderTooLong when the header text needs more than 63 characters.
DbeStatus EncodeDatabase(const PhotometryDatabase& db, float magnitudeOffset, std::string& bytes);

// Parses a whole DBE file image. On success `db` and `magnitudeOffset` are
// replaced and every star's gridRow is -1; on failure both stay unchanged.
// For TooManyCells, `badStar` receives the index of the offending star.
// `detail` receives a readable reason on failure.
DbeStatus DecodeDatabase(std::string_view bytes, PhotometryDatabase& db, float& magnitudeOffset,
                         std::string* detail = nullptr, int32_t* badStar = nullptr);

// Loads `path` into `db` and sets settings.magnitudeOffset and
// settings.minDataPoints (MinDataPointsForCounts). Shows "Loading..." in
// status panel 5 and "NCELLS: n" in panel 6. A file that cannot be opened,
// or is truncated or damaged, is refused with a message box; `db` and
// `settings` are then unchanged. Returns whether the load succeeded.
bool LoadDatabase(const std::filesystem::path& path, PhotometryDatabase& db, DatabaseSettings& settings,
                  DatabaseSink& sink);

// Writes the database with settings.magnitudeOffset in its header. The old
// file is replaced only by a complete, flushed new file; when saving fails
// the message "Could not open database file for saving." is shown and the
// old file stays intact. Temporary files of earlier saves that were killed
// part-way ("<name>.dbe.saving-XXXXXX") are removed first.
bool SaveDatabase(const std::filesystem::path& path, const PhotometryDatabase& db,
                  const DatabaseSettings& settings, DatabaseSink& sink);

}  // namespace morvane
