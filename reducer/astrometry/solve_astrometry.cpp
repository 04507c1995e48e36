#include "reducer/astrometry/solve_astrometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "reducer/astrometry/field_catalogue.h"
#include "reducer/astrometry/refine_solution.h"
#include "reducer/astrometry/sky_projection.h"

namespace kestrune {
namespace {
constexpr double kLargestMatchRadius = 4.0;
constexpr int kRefinements = 3;
// A similarity transform has four unknowns; fewer than two pairs leave it
// undetermined whatever the minimum in the settings says.
constexpr int kFewestPairs = 2;
// Re-centrings after the accepted trial; one normally lands well within a
// pixel, a second covers a first solution that was far off.
constexpr int kRecentrings = 2;
// Offset of the frame centre from the solution centre, pixels, below which
// the solution counts as centred.
constexpr double kCentredWithin = 0.05;

// What every rotation trial of one frame shares; only the frame-star count
// and the scratch of IndexBox change while the trials run.
struct TrialSearch {
  std::vector<StarEntry> subset;  // the bright frame stars
  std::vector<int> frameIndex;    // their magnitude order
  int frameCount = 0;             // frame stars matched (at most 1.5 x the box's stars)
  // The rows are parsed once; every pass selects its box from them exactly
  // as a fresh read of the file would.
  std::vector<CatalogueRow> rows;
  std::vector<SkyPosition> positions;
  double boxWidth = 0.0, boxHeight = 0.0;
  int minCommon = 0;
  int w2 = 0, h2 = 0;
  // The first pass of a trial always selects its box around the registry
  // centre, so that box and its magnitude order are made once.
  std::vector<StarEntry> firstBox;
  int firstCount = 0;
  int firstComparisons = 0;
  std::vector<int> firstIndex;
  // The boxes of the second passes take their magnitude order from one
  // stable order of all rows (the same order a stable sort of the box
  // gives), unless a magnitude is NaN, which only a sort of its own places
  // as before.
  std::vector<int> rowsByMagnitude;
  bool magnitudesOrdered = true;
  std::vector<int> boxPosition;  // scratch of IndexBox: row -> place in the box, -1 outside
};

// Where the search stands; carried from trial to trial (a failed trial
// leaves what it did not reach as the trial before left it).
struct TrialState {
  SimilarityTransform t;
  double rms = std::numeric_limits<double>::infinity();
  AstrometryStatus status = AstrometryStatus::Ok;
  int pairs = 0;
  int catalogueCount = 0;
  int comparisons = 0;
  double centreRa = 0.0, centreDec = 0.0;
  std::vector<StarEntry> catalogue;
  std::vector<int> catalogueIndex;
};

// Where the frame centre (w2, h2) lies from the solution centre, pixels.
double CentreOffsetPixels(const SimilarityTransform& t, int w2, int h2) {
  const double c = std::cos(t.phi * kRadiansPerDegreeAstrometric), s = std::sin(t.phi * kRadiansPerDegreeAstrometric);
  return std::hypot(w2 * c + h2 * s + t.dx, -w2 * s + h2 * c + t.dy);
}

// The transform of the same mapping seen from a new centre: the frame centre
// and two points half a frame away are carried to the sky and back into
// standard coordinates around (ra, dec), which gives rotation, scale and
// shifts there (the rotation changes with the meridian through the centre).
SimilarityTransform TransformAround(const SimilarityTransform& t, double centreRa,
                                    double centreDec, double ra, double dec, int w2, int h2) {
  const double step = std::max(w2, 1);
  double raC = 0, decC = 0, raX = 0, decX = 0;
  FrameToSky(t, centreRa, centreDec, w2, h2, raC, decC);
  FrameToSky(t, centreRa, centreDec, w2 + step, h2, raX, decX);
  double xiC = 0, etaC = 0, xiX = 0, etaX = 0;
  StandardCoordinates(ra, dec, raC, decC, xiC, etaC);
  StandardCoordinates(ra, dec, raX, decX, xiX, etaX);
  // Catalogue coordinates in arcseconds: x = -3600 xi, y = 3600 eta.
  const double ac = -3600.0 * xiC, bc = 3600.0 * etaC;
  const double ax = -3600.0 * xiX, bx = 3600.0 * etaX;
  SimilarityTransform out;
  out.phi = std::atan2(-(bx - bc), ax - ac) / kRadiansPerDegreeAstrometric;
  out.scale = std::hypot(ax - ac, bx - bc) / step;
  const double c = std::cos(out.phi * kRadiansPerDegreeAstrometric), s = std::sin(out.phi * kRadiansPerDegreeAstrometric);
  out.dx = ac / out.scale - (w2 * c + h2 * s);
  out.dy = bc / out.scale - (-w2 * s + h2 * c);
  return out;
}

// The search's solution has its centre where pass 0 of the accepted trial
// put it, which can be far from the frame centre when that pass's offset was
// wrong; the rotation is then the one at that point. Moves the centre onto
// the frame centre with the refined solution, reads the box there and
// refines again, so that the written centre is the frame centre and the
// rotation the one there. Leaves everything as it was when the box there
// cannot be solved.
void RecentreSolution(const TrialSearch& in, int minCatalogStars, TrialState& s) {
  for (int round = 0; round < kRecentrings; ++round) {
    if (CentreOffsetPixels(s.t, in.w2, in.h2) < kCentredWithin) return;
    double ra = 0.0, dec = 0.0;
    FrameToSky(s.t, s.centreRa, s.centreDec, in.w2, in.h2, ra, dec);
    SimilarityTransform moved = TransformAround(s.t, s.centreRa, s.centreDec, ra, dec, in.w2, in.h2);
    if (!std::isfinite(moved.phi) || !(moved.scale > 0.0)) return;

    std::vector<StarEntry> box;
    int boxComparisons = 0;
    const int boxCount = SelectPrecessedBox(in.rows, in.positions, boxComparisons, ra, dec,
                                            in.boxWidth, in.boxHeight, box);
    if (boxCount < minCatalogStars) return;
    const std::vector<int> boxIndex = SortByMagnitude(box);
    std::vector<StarEntry> stars = in.subset;
    double movedRms = std::numeric_limits<double>::infinity();
    int movedPairs = 0;
    for (int it = 0; it < kRefinements; ++it) {
      double radius = EstimateMatchRadius(box, boxIndex, boxCount, stars, in.frameIndex,
                                          in.frameCount, moved);
      if (radius >= kLargestMatchRadius) radius = kLargestMatchRadius;
      movedPairs = CrossIdentify(box, boxIndex, boxCount, stars, in.frameIndex, in.frameCount,
                                 moved, radius);
      if (movedPairs < in.minCommon) return;
      if (!RefineSolution(box, boxIndex, stars, in.frameIndex, in.frameCount, movedPairs, moved,
                          movedRms)) {
        return;
      }
    }
    if (!(movedRms <= std::max(s.rms, kAcceptedRms))) return;
    s.t = moved;
    s.centreRa = ra;
    s.centreDec = dec;
    s.rms = movedRms;
    s.pairs = movedPairs;
    s.catalogueCount = boxCount;
    s.comparisons = boxComparisons;
    s.catalogue = std::move(box);
  }
}
}  // namespace

int TrialCount(float rotationRange, float rotationStep) {
  if (!(rotationStep > 0.0f)) return 1;
  // Divided in double from the single-precision values: 20 / 0.1f gives
  // 199.999997, so 199 trials.
  const double trials = static_cast<double>(rotationRange) / static_cast<double>(rotationStep);
  if (!(trials > 0.0)) return 0;
  if (trials >= static_cast<double>(kMaxRotationTrials)) return kMaxRotationTrials;
  return static_cast<int>(trials);
}

double TrialRotation(int k, float rotationStep) {
  const double angle = k * static_cast<double>(rotationStep);
  return (k % 2 == 0) ? angle : -angle;
}

void FrameToSky(const SimilarityTransform& t, double centreRa, double centreDec, double x,
                double y, double& ra, double& dec) {
  const double c = std::cos(t.phi * kRadiansPerDegreeAstrometric), s = std::sin(t.phi * kRadiansPerDegreeAstrometric);
  const double p = (x * c + y * s + t.dx) * t.scale / 3600.0;
  const double q = (-x * s + y * c + t.dy) * t.scale / 3600.0;
  SkyFromOffsets(centreRa, centreDec, p, q, ra, dec);
}

namespace {

TrialSearch PrepareTrialSearch(const std::vector<StarEntry>& frameStars, const ApcRegistryEntry& entry,
                               double epoch, int width, int height, const IdentificationSettings& settings,
                               const LogSink& say) {
  TrialSearch search;
  search.subset = SelectBrightStars(frameStars);
  search.frameIndex = SortByMagnitude(search.subset);
  search.frameCount = static_cast<int>(search.subset.size());

  if (!ReadCatalogueRows(entry.path, search.rows)) {
    say("Unable to open catalogue file!");
    say(entry.path);
  }
  const std::vector<CatalogueRow>& rows = search.rows;
  search.positions = PrecessCatalogueRows(rows, epoch);

  const double s0 = settings.pixelScale;
  search.boxWidth = width * static_cast<double>(settings.calibrationBoxSize) * s0;
  search.boxHeight = height * static_cast<double>(settings.calibrationBoxSize) * s0;
  search.minCommon = std::max(settings.minCommonStars, kFewestPairs);
  search.w2 = width / 2;
  search.h2 = height / 2;

  search.firstCount = SelectPrecessedBox(rows, search.positions, search.firstComparisons, entry.ra,
                                         entry.dec, search.boxWidth, search.boxHeight, search.firstBox);
  search.firstIndex = SortByMagnitude(search.firstBox);
  search.rowsByMagnitude.resize(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) search.rowsByMagnitude[i] = static_cast<int>(i);
  std::stable_sort(search.rowsByMagnitude.begin(), search.rowsByMagnitude.end(),
                   [&](int a, int b) { return rows[static_cast<size_t>(a)].mag < rows[static_cast<size_t>(b)].mag; });
  search.magnitudesOrdered =
      std::none_of(rows.begin(), rows.end(), [](const CatalogueRow& r) { return std::isnan(r.mag); });
  search.boxPosition.assign(rows.size(), -1);
  return search;
}

// The magnitude order of a box of the second pass (see TrialSearch).
std::vector<int> IndexBox(TrialSearch& search, const std::vector<StarEntry>& box) {
  if (!search.magnitudesOrdered) return SortByMagnitude(box);
  std::vector<int>& boxPosition = search.boxPosition;
  for (size_t j = 0; j < box.size(); ++j) boxPosition[static_cast<size_t>(box[j].index - 1)] = static_cast<int>(j);
  std::vector<int> index;
  index.reserve(box.size());
  for (int row : search.rowsByMagnitude) {
    const int j = boxPosition[static_cast<size_t>(row)];
    if (j >= 0) index.push_back(j);
  }
  for (const StarEntry& star : box) boxPosition[static_cast<size_t>(star.index - 1)] = -1;
  return index;
}

// The two passes of a trial: the offset from the box around the registry
// centre, then again from the box recentred on the frame centre. Sets
// NotEnoughCatalogueStars when a box holds too few stars.
void LocateTrialBox(TrialSearch& search, const IdentificationSettings& settings, TrialState& s) {
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 0) {
      s.catalogueCount = search.firstCount;
      s.comparisons = search.firstComparisons;
    } else {
      s.catalogueCount = SelectPrecessedBox(search.rows, search.positions, s.comparisons, s.centreRa,
                                            s.centreDec, search.boxWidth, search.boxHeight, s.catalogue);
    }
    if (s.catalogueCount < settings.minCatalogStars) {
      s.status = AstrometryStatus::NotEnoughCatalogueStars;
      return;
    }
    if (pass == 1) s.catalogueIndex = IndexBox(search, s.catalogue);
    const std::vector<StarEntry>& box = pass == 0 ? search.firstBox : s.catalogue;
    const std::vector<int>& boxIndex = pass == 0 ? search.firstIndex : s.catalogueIndex;
    if (search.frameCount > 1.5 * s.catalogueCount) search.frameCount = static_cast<int>(1.5 * s.catalogueCount);
    FindOffset(box, boxIndex, s.catalogueCount, search.subset, search.frameIndex, search.frameCount, s.t,
               s.t.dx, s.t.dy);
    if (pass == 0) {
      // Recentre the box on the frame centre for the second pass.
      double ra = 0.0, dec = 0.0;
      FrameToSky(s.t, s.centreRa, s.centreDec, search.w2, search.h2, ra, dec);
      s.centreRa = ra;
      s.centreDec = dec;
    }
  }
}

// The refinements of a trial on the second pass's box. Sets
// NotEnoughCommonStars when too few pairs are found.
void RefineTrial(TrialSearch& search, TrialState& s) {
  for (int it = 0; it < kRefinements; ++it) {
    double radius = EstimateMatchRadius(s.catalogue, s.catalogueIndex, s.catalogueCount, search.subset,
                                        search.frameIndex, search.frameCount, s.t);
    if (radius >= kLargestMatchRadius) radius = kLargestMatchRadius;
    s.pairs = CrossIdentify(s.catalogue, s.catalogueIndex, s.catalogueCount, search.subset, search.frameIndex,
                            search.frameCount, s.t, radius);
    if (s.pairs < search.minCommon) {
      s.status = AstrometryStatus::NotEnoughCommonStars;
      return;
    }
    // A failed step (no convergence, no finite result) leaves rms
    // infinite, so the trial is not accepted.
    if (!RefineSolution(s.catalogue, s.catalogueIndex, search.subset, search.frameIndex, search.frameCount,
                        s.pairs, s.t, s.rms)) {
      return;
    }
  }
}

}  // namespace

AstrometricSolution SolveAstrometry(const std::vector<StarEntry>& frameStars,
                                    const ApcRegistryEntry& entry, double epoch, int width,
                                    int height, const IdentificationSettings& settings,
                                    const LogSink& log) {
  AstrometricSolution result;
  const LogSink say = [&](const std::string& line) {
    if (log) log(line);
  };
  TrialSearch search = PrepareTrialSearch(frameStars, entry, epoch, width, height, settings, say);

  TrialState s;
  s.t.scale = settings.pixelScale;
  s.centreRa = entry.ra;
  s.centreDec = entry.dec;
  const int trials = TrialCount(settings.rotationRange, settings.rotationStep);
  for (int k = 0; k < trials; ++k) {
    result.trials = k + 1;
    s.t.phi = TrialRotation(k, settings.rotationStep);
    // Every trial starts from the configured scale: a wrong rotation that
    // refined on chance pairs must not drag the scale of the next trials.
    s.t.scale = settings.pixelScale;
    s.centreRa = entry.ra;
    s.centreDec = entry.dec;
    s.status = AstrometryStatus::Ok;
    LocateTrialBox(search, settings, s);
    if (s.status == AstrometryStatus::Ok) RefineTrial(search, s);
    if (s.status == AstrometryStatus::Ok && s.rms <= static_cast<double>(settings.maxError)) break;
  }

  if (s.status == AstrometryStatus::Ok && std::isfinite(s.rms)) {
    RecentreSolution(search, settings.minCatalogStars, s);
  }

  result.transform = s.t;
  result.centreRa = s.centreRa;
  result.centreDec = s.centreDec;
  result.rms = s.rms;
  result.pairCount = s.pairs;
  result.catalogueCount = s.catalogueCount;
  result.comparisonCount = s.comparisons;

  if (s.status != AstrometryStatus::Ok) {
    say("Not enough of common (" + std::to_string(s.pairs) + ") or catalogue (" +
        std::to_string(s.catalogueCount) + ") stars!");
    result.status = s.status;
    return result;
  }
  if (!(s.rms <= kAcceptedRms)) {
    say("Cannot transform!");
    result.status = AstrometryStatus::CannotTransform;
    return result;
  }
  result.status = AstrometryStatus::Ok;
  result.catalogue = std::move(s.catalogue);
  return result;
}

}  // namespace kestrune
