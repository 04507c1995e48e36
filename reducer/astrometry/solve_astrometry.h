// The astrometric solution of one frame: a search over trial rotations,
// histogram offsets and a clipped, refined cross-identification against the
// stars of the field's APC catalogue.
#pragma once

#include <vector>

#include "reducer/astrometry/astrometry_status.h"
#include "reducer/reduction/reducer_settings.h"
#include "reducer/astrometry/star_entry.h"
#include "reducer/astrometry/star_matching.h"

namespace kestrune {

// Largest accepted final rms in pixels, whatever maxError says.
inline constexpr double kAcceptedRms = 0.4;

struct AstrometricSolution {
  AstrometryStatus status = AstrometryStatus::Ok;  // or NotEnoughCatalogueStars,
                                                   // NotEnoughCommonStars, CannotTransform
  SimilarityTransform transform;  // phi (deg), scale (arcsec/px), dx, dy (px)
  double centreRa = 0.0;      // solution centre at the observation epoch, hours: the sky
                              // position of the frame centre pixel (NAXIS1 / 2, NAXIS2 / 2)
  double centreDec = 0.0;     // degrees
  double rms = 0.0;           // residual, pixels
  int pairCount = 0;          // matched pairs of the last cross-identification
  int catalogueCount = 0;     // catalogue stars in the last box
  int comparisonCount = 0;    // of them flagged 'c'
  int trials = 0;             // rotation trials made
  std::vector<StarEntry> catalogue;  // the last box read
};

// Sky position (RA hours, Dec degrees) of the frame pixel (x, y) under the
// transform `t` around the solution centre (centreRa, centreDec).
void FrameToSky(const SimilarityTransform& t, double centreRa, double centreDec, double x,
                double y, double& ra, double& dec);

// Solves the frame. `frameStars` are the frame's stars with x, y in pixels
// (flips applied), mag, shift. The APC file is entry.path; the search
// starts at (entry.ra, entry.dec). width and height are NAXIS1 and NAXIS2.
// After the accepted trial the solution is moved onto the frame centre and
// refined there once more (the same three iterations on the box around it),
// so the centre is the frame centre and the rotation the one there; when
// the box there cannot be solved the trial's solution stays.
// Failures log "Not enough of common (n) or catalogue (nC) stars!"
// (NotEnoughCatalogueStars, NotEnoughCommonStars) or "Cannot transform!"
// (CannotTransform) through `log`.
AstrometricSolution SolveAstrometry(const std::vector<StarEntry>& frameStars,
                                    const ApcRegistryEntry& entry, double epoch, int width,
                                    int height, const IdentificationSettings& settings,
                                    const LogSink& log);

// Rotation of trial k (0, -step, +2 step, -3 step, ...), degrees.
double TrialRotation(int k, float rotationStep);

// Most rotation trials a frame's solution makes. Each trial matches the
// whole star list; ten thousand (a step of 0.002 degrees over the default
// 20-degree range) is already finer than any frame needs. The command line
// refuses settings that ask for more; any other way in is capped here.
inline constexpr int kMaxRotationTrials = 10000;

// Number of trials for the settings: trunc(range / step) computed from the
// single-precision values, at most kMaxRotationTrials; 1 when the step is
// not positive.
int TrialCount(float rotationRange, float rotationStep);

}  // namespace kestrune
