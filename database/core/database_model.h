// The photometry database of one sky field: stars, observations (one per
// PHT file) and cells (one measurement of one star in one observation).
//
// Cells are grouped by star in star order: the cells of star k occupy
// positions S(k) .. S(k) + counts[k] - 1 with S(k) = counts[0] + ... +
// counts[k-1] (see BlockStarts). Within a block the cells stand in the order
// they were added; observation times are ascending and pairwise different.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvane {

// 32 bytes in the DBE file, fields in this order.
struct DatabaseStar {
  double ra = 0.0;        // hours, equinox 2000 (mean of the cells once shown)
  double dec = 0.0;       // degrees
  float meanMag = 0.0f;   // unweighted mean of the cells' magnitudes, no offset
  float sigmaMag = 0.0f;  // standard deviation about meanMag (n - 1)
  int32_t variable = 0;   // 1 when the last AoV search flagged the star
  int32_t gridRow = -1;   // work field: merge marker, then 1-based grid row
};

// 32 bytes in the DBE file (4 reserved bytes at the end).
struct DatabaseCell {
  double ra = 0.0;
  double dec = 0.0;
  float mag = 0.0f;  // magnitude as read, without offset
  float err = 0.0f;  // magnitude error
  int32_t observation = 0;  // index into observationTimes
};

struct DatabaseSettings {
  int minDataPoints = 15;        // a star is shown when its count reaches this
  float matchRadius = 2.5f;      // cross-identification radius in pixels
  float magnitudeOffset = 0.0f;  // added to displayed/exported magnitudes
  bool exportHjd = true;         // light curves with heliocentric JD
};

struct PhotometryDatabase {
  std::string fieldName;
  std::vector<int32_t> counts;            // cells per star
  std::vector<double> observationTimes;   // JD - 2450000, ascending
  std::vector<DatabaseStar> stars;        // same length as counts
  std::vector<DatabaseCell> cells;        // sum(counts) entries

  int32_t StarCount() const { return static_cast<int32_t>(stars.size()); }
  int32_t ObservationCount() const { return static_cast<int32_t>(observationTimes.size()); }
  int64_t CellCount() const { return static_cast<int64_t>(cells.size()); }
};

// Block starts S(0..nStars): entry k is the position of star k's first cell,
// the last entry equals the number of cells.
std::vector<int64_t> BlockStarts(const PhotometryDatabase& db);

// The shown-star threshold a load derives from the counts: half the largest
// count, truncated, at most 50 (largest 1 gives 0, 31 gives 15).
int MinDataPointsForCounts(const std::vector<int32_t>& counts);

inline bool IsShown(int32_t count, int minDataPoints) { return count >= minDataPoints; }

// Position of star k's cell in observation `observation` within its block
// [blockStart, blockStart + count), or -1 when the star has none there.
int64_t FindCellOfObservation(const PhotometryDatabase& db, int64_t blockStart, int32_t count,
                              int32_t observation);

// The 13-character star name "hhmmss+ddmmss" (seconds truncated, never
// rounded): ra 5.5 h, dec -0.25 deg give "053000-001500".
std::string FormatStarName(double raHours, double decDegrees);
inline std::string FormatStarName(const DatabaseStar& star) { return FormatStarName(star.ra, star.dec); }

}  // namespace morvane
