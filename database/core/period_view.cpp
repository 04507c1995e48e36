#include "period_view.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "phase_export.h"
#include "star_file_names.h"
#include "text_format.h"

namespace morvane {

std::vector<StarPeriod> MatchPeriodResults(const PhotometryDatabase& db, int minDataPoints,
                                           const std::vector<AovResultRow>& rows) {
  std::vector<StarPeriod> out(db.stars.size());
  if (rows.empty()) return out;
  std::unordered_map<std::string, const AovResultRow*> byName;
  for (const AovResultRow& r : rows) byName.emplace(r.name, &r);
  const std::vector<int32_t> shown = ShownStars(db, minDataPoints);
  const StarFileNames names = MakeStarFileNames(db, shown);
  for (size_t i = 0; i < shown.size(); ++i) {
    auto it = byName.find(names.names[i]);
    if (it == byName.end()) continue;
    out[shown[i]] = StarPeriod{true, it->second->period, it->second->fap};
  }
  return out;
}

std::string FormatPeriodCell(const StarPeriod& p) {
  if (!p.known || !(p.period > 0.0)) return {};
  return tellwyn::FormatFixed(p.period, 0, 6);
}

std::string FormatFapCell(const StarPeriod& p) {
  if (!p.known) return {};
  return tellwyn::FormatC("%.2e", p.fap);
}

int BestPeakIndex(const AovPeriodogramCurve& curve) {
  if (curve.statistic.empty()) return -1;
  return static_cast<int>(std::max_element(curve.statistic.begin(), curve.statistic.end()) - curve.statistic.begin());
}

std::vector<FoldedPoint> FoldTwoCycles(const PhotometryDatabase& db, int32_t star, const DatabaseSettings& settings,
                                       double period) {
  std::vector<FoldedPoint> out;
  if (!(period > 0.0) || !std::isfinite(period)) return out;
  const std::vector<PhasePoint> folded = FoldLightCurve(db, star, settings, period, nullptr);
  out.reserve(2 * folded.size());
  for (const PhasePoint& p : folded) out.push_back({p.phase, p.mag});
  for (const PhasePoint& p : folded) out.push_back({p.phase + 1.0, p.mag});
  return out;
}

}  // namespace morvane
