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

// Everything one box of the catalogue and its refinement need.
struct RecentringInputs {
  const std::vector<CatalogueRow>& rows;
  const std::vector<SkyPosition>& positions;
  const std::vector<StarEntry>& frameStars;  // the bright subset
  const std::vector<int>& frameIndex;
  int frameCount;
  double boxWidth, boxHeight;
  int minCatalogStars, minCommon;
  int w2, h2;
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
void RecentreSolution(const RecentringInputs& in, SimilarityTransform& t, double& centreRa,
                      double& centreDec, double& rms, int& pairs, int& catalogueCount,
                      int& comparisons, std::vector<StarEntry>& catalogue) {
  for (int round = 0; round < kRecentrings; ++round) {
    if (CentreOffsetPixels(t, in.w2, in.h2) < kCentredWithin) return;
    double ra = 0.0, dec = 0.0;
    FrameToSky(t, centreRa, centreDec, in.w2, in.h2, ra, dec);
    SimilarityTransform moved = TransformAround(t, centreRa, centreDec, ra, dec, in.w2, in.h2);
    if (!std::isfinite(moved.phi) || !(moved.scale > 0.0)) return;

    std::vector<StarEntry> box;
    int boxComparisons = 0;
    const int boxCount = SelectPrecessedBox(in.rows, in.positions, boxComparisons, ra, dec,
                                            in.boxWidth, in.boxHeight, box);
    if (boxCount < in.minCatalogStars) return;
    const std::vector<int> boxIndex = SortByMagnitude(box);
    std::vector<StarEntry> stars = in.frameStars;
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
    if (!(movedRms <= std::max(rms, kAcceptedRms))) return;
    t = moved;
    centreRa = ra;
    centreDec = dec;
    rms = movedRms;
    pairs = movedPairs;
    catalogueCount = boxCount;
    comparisons = boxComparisons;
    catalogue = std::move(box);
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

AstrometricSolution SolveAstrometry(const std::vector<StarEntry>& frameStars,
                                    const ApcRegistryEntry& entry, double epoch, int width,
                                    int height, const IdentificationSettings& settings,
                                    const LogSink& log) {
  AstrometricSolution result;
  const auto say = [&](const std::string& line) {
    if (log) log(line);
  };

  std::vector<StarEntry> subset = SelectBrightStars(frameStars);
  const std::vector<int> frameIndex = SortByMagnitude(subset);
  int nF = static_cast<int>(subset.size());

  // The rows are parsed once; every pass selects its box from them exactly as
  // a fresh read of the file would.
  std::vector<CatalogueRow> rows;
  if (!ReadCatalogueRows(entry.path, rows)) {
    say("Unable to open catalogue file!");
    say(entry.path);
  }
  const std::vector<SkyPosition> positions = PrecessCatalogueRows(rows, epoch);

  const int trials = TrialCount(settings.rotationRange, settings.rotationStep);
  const double s0 = settings.pixelScale;
  const double boxWidth = width * static_cast<double>(settings.calibrationBoxSize) * s0;
  const double boxHeight = height * static_cast<double>(settings.calibrationBoxSize) * s0;
  const int minCommon = std::max(settings.minCommonStars, kFewestPairs);
  const int w2 = width / 2;
  const int h2 = height / 2;

  // Data every trial shares. The first pass of a trial always selects its
  // box around the registry centre, so that box and its magnitude order are
  // made once. The boxes of the second passes take their magnitude order
  // from one stable order of all rows (the same order a stable sort of the
  // box gives), unless a magnitude is NaN, which only a sort of its own
  // places as before.
  std::vector<StarEntry> firstBox;
  int firstComparisons = 0;
  const int firstCount = SelectPrecessedBox(rows, positions, firstComparisons, entry.ra, entry.dec,
                                            boxWidth, boxHeight, firstBox);
  const std::vector<int> firstIndex = SortByMagnitude(firstBox);
  std::vector<int> rowsByMagnitude(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) rowsByMagnitude[i] = static_cast<int>(i);
  std::stable_sort(rowsByMagnitude.begin(), rowsByMagnitude.end(),
                   [&](int a, int b) { return rows[static_cast<size_t>(a)].mag < rows[static_cast<size_t>(b)].mag; });
  const bool magnitudesOrdered =
      std::none_of(rows.begin(), rows.end(), [](const CatalogueRow& r) { return std::isnan(r.mag); });
  std::vector<int> boxPosition(rows.size(), -1);
  auto indexBox = [&](const std::vector<StarEntry>& box) {
    if (!magnitudesOrdered) return SortByMagnitude(box);
    for (size_t j = 0; j < box.size(); ++j) boxPosition[static_cast<size_t>(box[j].index - 1)] = static_cast<int>(j);
    std::vector<int> index;
    index.reserve(box.size());
    for (int row : rowsByMagnitude) {
      const int j = boxPosition[static_cast<size_t>(row)];
      if (j >= 0) index.push_back(j);
    }
    for (const StarEntry& star : box) boxPosition[static_cast<size_t>(star.index - 1)] = -1;
    return index;
  };

  SimilarityTransform t;
  t.scale = s0;
  double rms = std::numeric_limits<double>::infinity();
  int status = 0;
  int pairs = 0;
  int catalogueCount = 0;
  int comparisons = 0;
  double centreRa = entry.ra, centreDec = entry.dec;
  std::vector<StarEntry> catalogue;
  std::vector<int> catalogueIndex;

  for (int k = 0; k < trials; ++k) {
    result.trials = k + 1;
    t.phi = TrialRotation(k, settings.rotationStep);
    // Every trial starts from the configured scale: a wrong rotation that
    // refined on chance pairs must not drag the scale of the next trials.
    t.scale = s0;
    centreRa = entry.ra;
    centreDec = entry.dec;
    status = 0;

    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 0) {
        catalogueCount = firstCount;
        comparisons = firstComparisons;
      } else {
        catalogueCount = SelectPrecessedBox(rows, positions, comparisons, centreRa, centreDec,
                                            boxWidth, boxHeight, catalogue);
      }
      if (catalogueCount < settings.minCatalogStars) {
        status = kNotEnoughCatalogueStars;
        break;
      }
      if (pass == 1) catalogueIndex = indexBox(catalogue);
      const std::vector<StarEntry>& box = pass == 0 ? firstBox : catalogue;
      const std::vector<int>& boxIndex = pass == 0 ? firstIndex : catalogueIndex;
      if (nF > 1.5 * catalogueCount) nF = static_cast<int>(1.5 * catalogueCount);
      FindOffset(box, boxIndex, catalogueCount, subset, frameIndex, nF, t, t.dx, t.dy);
      if (pass == 0) {
        // Recentre the box on the frame centre for the second pass.
        double ra = 0.0, dec = 0.0;
        FrameToSky(t, centreRa, centreDec, w2, h2, ra, dec);
        centreRa = ra;
        centreDec = dec;
      }
    }

    if (status == 0) {
      for (int it = 0; it < kRefinements; ++it) {
        double radius = EstimateMatchRadius(catalogue, catalogueIndex, catalogueCount, subset,
                                            frameIndex, nF, t);
        if (radius >= kLargestMatchRadius) radius = kLargestMatchRadius;
        pairs = CrossIdentify(catalogue, catalogueIndex, catalogueCount, subset, frameIndex, nF, t,
                              radius);
        if (pairs < minCommon) {
          status = kNotEnoughCommonStars;
          break;
        }
        // A failed step (no convergence, no finite result) leaves rms
        // infinite, so the trial is not accepted.
        if (!RefineSolution(catalogue, catalogueIndex, subset, frameIndex, nF, pairs, t, rms)) break;
      }
    }

    if (status == 0 && rms <= static_cast<double>(settings.maxError)) break;
  }

  if (status == 0 && std::isfinite(rms)) {
    const RecentringInputs inputs{rows,      positions,      subset,
                                  frameIndex, nF,            boxWidth,
                                  boxHeight, settings.minCatalogStars, minCommon,
                                  w2,        h2};
    RecentreSolution(inputs, t, centreRa, centreDec, rms, pairs, catalogueCount, comparisons,
                     catalogue);
  }

  result.transform = t;
  result.centreRa = centreRa;
  result.centreDec = centreDec;
  result.rms = rms;
  result.pairCount = pairs;
  result.catalogueCount = catalogueCount;
  result.comparisonCount = comparisons;

  if (status != 0) {
    say("Not enough of common (" + std::to_string(pairs) + ") or catalogue (" +
        std::to_string(catalogueCount) + ") stars!");
    result.status = status;
    return result;
  }
  if (!(rms <= kAcceptedRms)) {
    say("Cannot transform!");
    result.status = kCannotTransform;
    return result;
  }
  result.status = 0;
  result.catalogue = std::move(catalogue);
  return result;
}

}  // namespace kestrune
