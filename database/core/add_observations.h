// Adding PHT observations to the field databases: creating a database from
// the first file of a field, merging later files with cross-identification
// of the stars, and the "Add observations" driver over a selection of files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "database/core/database_model.h"
#include "database/core/database_sink.h"
#include "database/core/folders.h"
#include "database/core/pht_reader.h"

namespace morvane {

// Position tolerances for one PHT file: ΔRA = r * p / 56000 / cos(dec) hours
// and ΔDec = r * p / 3600 degrees, from the radius r in pixels, the pixel
// scale p in arcseconds and the field declination in degrees.
struct MatchTolerance {
  double ra = 0.0;
  double dec = 0.0;
};
MatchTolerance ComputeMatchTolerance(float matchRadius, double pixScale, double fieldDec);

// Replaces `db` by a database holding the one observation: every row becomes
// a star with one cell (no identification among the rows of the first file).
void BuildDatabaseFromObservation(const PhtObservation& pht, PhotometryDatabase& db);

enum class MergeResult {
  Merged,
  AlreadyExists,  // a stored time equals the file's time exactly; db unchanged
};

// Merges one observation into `db` as loaded: appends its time, gives each
// row's cell to the first star (lowest index) within the strict tolerances
// that has no cell from this file yet, or to a new star; then sorts the
// times (SortObservations) and recomputes the means of stars with at least
// `minDataPoints` cells. Expects every gridRow at -1 (as after a load); on
// return the stars that received a cell have gridRow 1.
MergeResult MergeObservation(PhotometryDatabase& db, const PhtObservation& pht, float matchRadius,
                             int minDataPoints);

// Merges a run of observations into one database held in memory, at a cost
// that grows with the number of new cells rather than with the size of the
// database for every file. The result after Finish is exactly that of
// MergeObservation called once per file: the same stars, the same
// cross-identifications, means, cell order, sorted times and gridRow marks
// (1 for the stars of the last merged file). Between Finish calls the
// database is in a working state (new cells held apart, times in arrival
// order) and must not be used by anything else.
class ObservationMerger {
 public:
  // `db` as loaded or created (every gridRow -1); it must outlive the merger.
  explicit ObservationMerger(PhotometryDatabase& db);

  // One file, as MergeObservation describes; AlreadyExists leaves everything
  // unchanged. The stars' positions and means are updated at once, the cell
  // array and the time order only by Finish.
  MergeResult Merge(const PhtObservation& pht, float matchRadius, int minDataPoints);

  // Builds the star-ordered cell array, sorts the times and renumbers the
  // cells. More merges may follow.
  void Finish();

 private:
  struct AddedCell {
    int32_t star;
    DatabaseCell cell;
  };
  void PrepareFirstMerge();
  void RefreshDecIndex();
  void UpdateMean(size_t star, int minDataPoints);

  PhotometryDatabase& db_;
  std::vector<int32_t> baseCounts_;  // block sizes of db_.cells
  std::vector<AddedCell> added_;     // new cells in arrival order
  std::vector<float> magSum_;        // per star, in block order
  std::vector<double> raSum_, decSum_;
  std::vector<int32_t> byDec_;       // indexed stars by declination
  std::vector<double> decs_;         // their declinations
  std::vector<int32_t> nanStars_;    // stars left out of the index
  size_t indexedStars_ = 0;
  std::vector<int32_t> marked_;      // stars with gridRow 1 from the last merge
  int lastMinDataPoints_ = 0;
  bool first_ = true;
  bool unfinished_ = false;          // merged since the last Finish
};

// Sorts the observation times ascending and renumbers the cells'
// observation indexes accordingly (cells do not move).
void SortObservations(PhotometryDatabase& db);

// The first PHT file of a field: builds its database, saves it as
// DbeFolder/<field>.dbe (creating or replacing the file), sets
// settings.magnitudeOffset to 0 and refreshes the registry. Returns whether
// the file was saved.
bool CreateDatabase(const PhtObservation& pht, const MorvaneFolders& folders, FieldRegistry& registry,
                    DatabaseSettings& settings, DatabaseSink& sink);

// One PHT file into the field database of registry entry `entry`: load,
// merge, save. Shows "Observation already exists in database. File
// skipped." when the time is stored already (the file is then not
// written). Returns whether the observation was stored.
bool MergeObservation(const FieldRegistryEntry& entry, const PhtObservation& pht, DatabaseSettings& settings,
                      DatabaseSink& sink);

// Outcome of one file of an "Add observations" selection.
struct AddFileResult {
  std::filesystem::path path;
  bool stored = false;
};

// "Add observations" over a selection of PHT files, in the given order. Each
// file creates its field's database (path DbeFolder/<field>.dbe, registry
// refreshed) or is merged into the database the registry names. Consecutive
// files of one field are merged in memory and saved once when the field
// changes or the selection ends; the saved file is byte for byte the one
// that loading, merging and saving file by file gives. Messages (unreadable
// file, invalid PHT file, unsafe field name, time already stored, DBE
// failures) go to `sink`, as do the progress texts. `settings` keeps the
// minDataPoints and magnitudeOffset of the last file's database.
std::vector<AddFileResult> AddObservations(const std::vector<std::filesystem::path>& files,
                                           const MorvaneFolders& folders, FieldRegistry& registry,
                                           DatabaseSettings& settings, DatabaseSink& sink);

}  // namespace morvane
