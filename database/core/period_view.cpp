/*
 * Turns the AoV search results into what the window shows. MatchPeriodResults aligns result rows
 * with stars through MatchAovResultRows, and the Format functions make grid texts from the
 * matches. BestPeakIndex picks the periodogram maximum. FoldTwoCycles reuses FoldLightCurve and
 * repeats every point one cycle later.
 */
#include "database/core/period_view.h"

#include <algorithm>
#include <cmath>

#include "database/core/phase_export.h"
#include "common/text_format.h"

namespace morvane {

std::vector<StarPeriod> MatchPeriodResults(const PhotometryDatabase& db, int minDataPoints,
                                           const std::vector<AovResultRow>& rows) {
  // The vector has one entry per star. Stars without a matched row, or beyond the matched list,
  // keep the defaults (known false, FAP 1).
  std::vector<StarPeriod> out(db.stars.size());
  const std::vector<const AovResultRow*> matched = MatchAovResultRows(db, minDataPoints, rows);
  for (size_t k = 0; k < out.size() && k < matched.size(); ++k)
    if (matched[k]) out[k] = StarPeriod{true, matched[k]->period, matched[k]->fap};
  return out;
}

std::string FormatPeriodCell(const StarPeriod& p) {
  // The negated test also turns a NaN period into an empty cell.
  if (!p.known || !(p.period > 0.0)) return {};
  return tellwyn::FormatFixed(p.period, 0, 6);
}

std::string FormatFapCell(const StarPeriod& p) {
  if (!p.known) return {};
  return tellwyn::FormatC("%.2e", p.fap);
}

int BestPeakIndex(const AovPeriodogramCurve& curve) {
  if (curve.statistic.empty()) return -1;
  // max_element returns the first of equal maxima, so a tie picks the lowest index.
  return static_cast<int>(std::max_element(curve.statistic.begin(), curve.statistic.end()) - curve.statistic.begin());
}

std::vector<FoldedPoint> FoldTwoCycles(const PhotometryDatabase& db, int32_t star, const DatabaseSettings& settings,
                                       double period) {
  std::vector<FoldedPoint> out;
  // The period is checked before folding because FoldPhase divides by it.
  if (!(period > 0.0) || !std::isfinite(period)) return out;
  const std::vector<PhasePoint> folded = FoldLightCurve(db, star, settings, period, nullptr);
  out.reserve(2 * folded.size());
  for (const PhasePoint& p : folded) out.push_back({p.phase, p.mag});
  // The copies go in after all the originals, so phases run [0, 1) then [1, 2) and the sorted
  // order holds.
  for (const PhasePoint& p : folded) out.push_back({p.phase + 1.0, p.mag});
  return out;
}

}  // namespace morvane
