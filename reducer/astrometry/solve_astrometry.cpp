#include "solve_astrometry.h"

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "field_catalogue.h"
#include "refine_solution.h"
#include "sky_projection.h"

namespace kestrune {
namespace {
constexpr double kLargestMatchRadius = 4.0;
constexpr int kRefinements = 3;
// A similarity transform has four unknowns; fewer than two pairs leave it
// undetermined whatever the minimum in the settings says.
constexpr int kFewestPairs = 2;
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
  const double c = std::cos(t.phi * kRadPerDeg), s = std::sin(t.phi * kRadPerDeg);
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
      catalogueCount = SelectPrecessedBox(rows, positions, comparisons, centreRa, centreDec,
                                          boxWidth, boxHeight, catalogue);
      if (catalogueCount < settings.minCatalogStars) {
        status = kNotEnoughCatalogueStars;
        break;
      }
      catalogueIndex = SortByMagnitude(catalogue);
      if (nF > 1.5 * catalogueCount) nF = static_cast<int>(1.5 * catalogueCount);
      FindOffset(catalogue, catalogueIndex, catalogueCount, subset, frameIndex, nF, t, t.dx, t.dy);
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
