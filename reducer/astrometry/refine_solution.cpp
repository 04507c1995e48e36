/*
 * Performs one Gauss-Newton step of the fit catalogue ≈ scale·(R(phi)·frame + shift) over the
 * matched pairs. It gathers sums over the pairs and builds 4x4 normal equations. Their unknowns
 * are the rotation correction in radians, the scale correction and the two shifts times the old
 * scale. SingularValueDecomposition and SvdBackSubstitute solve them, then the rms is measured
 * under the new transform, which is stored only when every result is finite.
 */
#include "reducer/astrometry/refine_solution.h"

#include <cmath>
#include <limits>

#include "reducer/astrometry/singular_value_decomposition.h"
#include "reducer/astrometry/sky_projection.h"

namespace kestrune {
bool RefineSolution(const std::vector<StarEntry>& catalogue, const std::vector<int>& catalogueIndex,
                    const std::vector<StarEntry>& frame, const std::vector<int>& frameIndex,
                    int frameCount, int /*pairCount*/, SimilarityTransform& transform,
                    double& rms) {
  // Set first so that each early false return leaves rms infinite.
  rms = std::numeric_limits<double>::infinity();
  const double phi0 = transform.phi * kRadiansPerDegreeAstrometric;
  const double s0 = transform.scale;
  const double c0 = std::cos(phi0), sn0 = std::sin(phi0);
  // Only the first frameCount index entries are used, capped at the index size.
  const int nf = std::min<int>(frameCount, static_cast<int>(frameIndex.size()));

  // The pairs are counted here rather than trusted from the caller, so the
  // sums and the divisor of the rms always agree.
  const auto partnerOf = [&](const StarEntry& f) -> const StarEntry& {
    return catalogue[static_cast<size_t>(catalogueIndex[static_cast<size_t>(f.match)])];
  };
  double n = 0, su = 0, sv = 0, suu = 0, svv = 0, sxc = 0, syc = 0, suxc = 0, svyc = 0, suyc = 0,
         svxc = 0;
  for (int i = 0; i < nf; ++i) {
    const StarEntry& f = frame[static_cast<size_t>(frameIndex[static_cast<size_t>(i)])];
    if (f.match < 0) continue;
    const StarEntry& c = partnerOf(f);
    // U and V are the frame star rotated by the current phi; their derivatives in phi are V and
    // -U, which gives the rotation column of the system.
    const double U = f.x * c0 + f.y * sn0;
    const double V = -f.x * sn0 + f.y * c0;
    n += 1;
    su += U;
    sv += V;
    suu += U * U;
    svv += V * V;
    sxc += c.x;
    syc += c.y;
    suxc += U * c.x;
    svyc += V * c.y;
    suyc += U * c.y;
    svxc += V * c.x;
  }
  if (n == 0) return false;

  const double ss = suu + svv;
  // The zeros come from U·V − V·U cancelling in the rotation–scale term; the cross term of the two
  // corrections is dropped.
  std::vector<double> a = {
      s0 * s0 * ss, 0.0, s0 * sv, -s0 * su,  //
      0.0,          ss,  su,      sv,        //
      s0 * sv,      su,  n,       0.0,       //
      -s0 * su,     sv,  0.0,     n,
  };
  const std::vector<double> b = {s0 * (svxc - suyc), suxc + svyc - s0 * ss, sxc - s0 * su,
                                 syc - s0 * sv};
  std::vector<double> w, v;
  if (!SingularValueDecomposition(a, 4, 4, w, v)) return false;
  const std::vector<double> d = SvdBackSubstitute(a, w, v, 4, 4, b);

  SimilarityTransform next;
  // The shifts come out whole, not as increments, so the old dx and dy do not enter.
  next.dx = d[2] / s0;
  next.dy = d[3] / s0;
  next.phi = transform.phi + d[0] * kDegreesPerRadianAstrometric;
  next.scale = s0 + d[1];

  const double c1 = std::cos(next.phi * kRadiansPerDegreeAstrometric), sn1 = std::sin(next.phi * kRadiansPerDegreeAstrometric);
  double sum = 0.0;
  for (int i = 0; i < nf; ++i) {
    const StarEntry& f = frame[static_cast<size_t>(frameIndex[static_cast<size_t>(i)])];
    if (f.match < 0) continue;
    const StarEntry& c = partnerOf(f);
    const double ex = (f.x * c1 + f.y * sn1 + next.dx) - c.x / next.scale;
    const double ey = (-f.x * sn1 + f.y * c1 + next.dy) - c.y / next.scale;
    sum += ex * ex + ey * ey;
  }
  // n is at least 1 here.
  const double newRms = std::sqrt(sum / n);
  if (!std::isfinite(newRms) || !std::isfinite(next.phi) || !std::isfinite(next.scale) ||
      !std::isfinite(next.dx) || !std::isfinite(next.dy)) {
    return false;
  }
  transform = next;
  rms = newRms;
  return true;
}

}  // namespace kestrune
