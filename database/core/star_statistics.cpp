/*
 * Works on the database's cells, which lie one star after another in index order, with counts[k]
 * cells for star k. Each loop keeps a running cell offset that it advances past every star, shown
 * or hidden. AnalyseStars calls ComputeMeans first because the scatter is measured around the new
 * means. SortStars reads star.ra, which ComputeMeans replaces with the mean of the cell positions.
 */
#include "database/core/star_statistics.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

namespace morvane {

void ComputeMeans(PhotometryDatabase& db, int minDataPoints) {
  // The cells of star k are [start, start + n). For example, counts 3, 0, 2 place star 2 at cells
  // 3 and 4.
  int64_t start = 0;
  for (size_t k = 0; k < db.stars.size(); ++k) {
    int32_t n = db.counts[k];
    // The n > 0 test keeps an empty star that is shown with minDataPoints 0 from dividing by zero.
    if (IsShown(n, minDataPoints) && n > 0) {
      DatabaseStar& star = db.stars[k];
      star.meanMag = 0.0f;
      star.ra = 0.0;
      star.dec = 0.0;
      for (int64_t c = start; c < start + n; ++c) {
        star.meanMag += db.cells[c].mag;
        star.ra += db.cells[c].ra;
        star.dec += db.cells[c].dec;
      }
      star.meanMag /= n;
      star.ra /= n;
      star.dec /= n;
    }
    // The offset advances for hidden stars too; without that, each later star would read the cells
    // of an earlier one.
    start += n;
  }
}

StarStatistics AnalyseStars(PhotometryDatabase& db, int minDataPoints, DatabaseSink& sink) {
  StarStatistics stats;
  sink.SetStatusText(5, "Analising...");
  ComputeMeans(db, minDataPoints);
  int64_t start = 0;
  for (size_t k = 0; k < db.stars.size(); ++k) {
    int32_t n = db.counts[k];
    if (IsShown(n, minDataPoints)) {
      DatabaseStar& star = db.stars[k];
      // A shown star without cells (minDataPoints 0 after removals) keeps
      // its values: its mean and scatter are undefined.
      if (n > 0) {
        star.sigmaMag = 0.0f;
        for (int64_t c = start; c < start + n; ++c) {
          float d = db.cells[c].mag - star.meanMag;
          star.sigmaMag += d * d;
        }
        // Sample variance divides by n - 1. With one cell the deviation is 0 and the division is
        // skipped, so sigma is 0. Example: cells 10 and 12 have mean 11, squares sum 2, divided by
        // 1, giving sigma 1.414.
        if (n > 1) star.sigmaMag /= (n - 1);
        star.sigmaMag = std::sqrt(star.sigmaMag);
      }
      // Only the value 1 counts as variable; any other flag value counts as a comparison star.
      if (star.variable == 1) ++stats.var;
      else ++stats.com;
      // The limits start at -200 and 200, so with no shown star they stay there and the pair is
      // inverted.
      if (star.meanMag > stats.faintestMean) stats.faintestMean = star.meanMag;
      if (star.meanMag < stats.brightestMean) stats.brightestMean = star.meanMag;
    }
    // The offset advances by every star's count so that the next star's range is right.
    start += n;
  }
  stats.vis = stats.var + stats.com;
  stats.tot = db.StarCount();
  sink.SetStatusText(1, "VAR: " + std::to_string(stats.var));
  sink.SetStatusText(2, "COM: " + std::to_string(stats.com));
  sink.SetStatusText(3, "VIS: " + std::to_string(stats.vis));
  sink.SetStatusText(4, "TOT: " + std::to_string(stats.tot));
  sink.SetStatusText(5, "");
  return stats;
}

int SortStars(PhotometryDatabase& db, int minDataPoints, DatabaseSink& sink) {
  sink.SetStatusText(5, "Sorting stars...");
  std::vector<int32_t> shown;
  for (size_t k = 0; k < db.stars.size(); ++k) {
    if (IsShown(db.counts[k], minDataPoints)) shown.push_back(static_cast<int32_t>(k));
    else db.stars[k].gridRow = -1;
  }
  // A stable sort by ra gives the same order as the bubble sort with strict
  // comparison: equal ra keep their index order.
  std::stable_sort(shown.begin(), shown.end(),
                   [&](int32_t a, int32_t b) { return db.stars[a].ra < db.stars[b].ra; });
  // Rows start at 1; row 0 is never given to a shown star, so a gridRow below 1 means hidden.
  for (size_t row = 0; row < shown.size(); ++row) db.stars[shown[row]].gridRow = static_cast<int32_t>(row + 1);
  sink.SetStatusText(5, "");
  return static_cast<int>(shown.size());
}

}  // namespace morvane
