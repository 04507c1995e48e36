/*
 * Works over the flat cell layout and names stars. BlockStarts turns per-star counts into prefix
 * sums that locate each star's block, and FindCellOfObservation scans one block linearly.
 * FormatStarName truncates ra and dec into the "hhmmss+ddmmss" label.
 */
#include "database/core/database_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/text_format.h"

namespace morvane {

std::vector<int64_t> BlockStarts(const PhotometryDatabase& db) {
  std::vector<int64_t> starts(db.counts.size() + 1, 0);
  // Prefix sum: counts {3, 0, 2} give starts {0, 3, 3, 5}. A star with no cells has an empty block
  // starting where the next one does.
  for (size_t k = 0; k < db.counts.size(); ++k) starts[k + 1] = starts[k] + db.counts[k];
  return starts;
}

int MinDataPointsForCounts(const std::vector<int32_t>& counts) {
  int32_t largest = 0;
  for (int32_t c : counts) largest = std::max(largest, c);
  // The half is truncated toward zero (largest 31 gives 15), and every largest count of 100 or
  // more reaches the cap of 50.
  int value = static_cast<int>(0.5 * largest);
  return std::min(value, 50);
}

int64_t FindCellOfObservation(const PhotometryDatabase& db, int64_t blockStart, int32_t count,
                              int32_t observation) {
  // The cost grows with the block's count, and the first matching cell is returned.
  for (int64_t c = blockStart; c < blockStart + count; ++c)
    if (db.cells[c].observation == observation) return c;
  return -1;
}

namespace {

// "%2d", with the first character replaced by '0' when the value is below
// 10, so 5 gives "05" and 0 gives "00".
std::string TwoDigits(int value) {
  std::string text = tellwyn::FormatInt(value, 2);
  if (value < 10) text[0] = '0';
  return text;
}

}  // namespace

std::string FormatStarName(double raHours, double decDegrees) {
  // A position that is not a number (a damaged PHT row) names the star at 0.
  if (!std::isfinite(raHours) || std::fabs(raHours) > 1e6) raHours = 0.0;
  if (!std::isfinite(decDegrees) || std::fabs(decDegrees) > 1e6) decDegrees = 0.0;
  int hh = static_cast<int>(std::floor(raHours));
  // ra 5.5 gives hh 5, m 30.0, mm 30, ss 0. The minutes pass through float, so they are rounded to
  // single precision before being truncated.
  float m = static_cast<float>((raHours - hh) * 60);
  int mm = static_cast<int>(std::floor(m));
  int ss = static_cast<int>((m - mm) * 60);

  double absDec = std::fabs(decDegrees);
  int dd = static_cast<int>(std::floor(absDec));
  float n = static_cast<float>((absDec - dd) * 60);
  int dn = static_cast<int>(std::floor(n));
  int ds = static_cast<int>((n - dn) * 60);

  std::string name = tellwyn::PadLeft(TwoDigits(hh), 2) + tellwyn::PadLeft(TwoDigits(mm), 2) + tellwyn::PadLeft(TwoDigits(ss), 2);
  // The sign comes from decDegrees itself because dd is built from the absolute value. Otherwise
  // dec -0.25, whose dd is 0, would lose its sign.
  name += decDegrees >= 0 ? '+' : '-';
  name += tellwyn::PadLeft(TwoDigits(dd), 2) + tellwyn::PadLeft(TwoDigits(dn), 2) + tellwyn::PadLeft(TwoDigits(ds), 2);
  return name;
}

}  // namespace morvane
