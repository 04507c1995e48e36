/*
 * Matches a frame's star list against the catalogue stars of its box in stages meant to be called
 * in order. SelectBrightStars trims the frame list, and SortByMagnitude gives the index orders
 * that every later step reads through. FindOffset then sets dx and dy for a trial rotation and
 * scale, EstimateMatchRadius reads the residual distances under that transform, and CrossIdentify
 * pairs and clips the stars with that radius. The offset and radius steps use only the first 100
 * entries of each index, so with magnitude-sorted indexes they work on the brightest stars. Both
 * lists carry `match` fields, which CrossIdentify resets and rewrites on every call.
 */
#include "reducer/astrometry/star_matching.h"

#include <algorithm>
#include <cmath>

#include "reducer/astrometry/sky_projection.h"

namespace kestrune {
namespace {

// One bin per catalogue pixel. With the centre at bin 250, FindOffset can find shifts of roughly
// 250 pixels either way from the centroid alignment.
constexpr int kOffsetBins = 500;
// Radius bins are a quarter pixel wide because the distance is multiplied by 4, so the 100 bins
// cover distances below 24.875 pixels.
constexpr int kRadiusBins = 100;
// Half-width of the local background window in SmoothedPeakness: 43 bins wide away from the ends.
constexpr int kBackgroundHalfWidth = 21;

// Precomputed cosine and sine of phi. U and V are the rotation part of the header's transform, so
// U + dx and V + dy give catalogue pixels.
struct Rotation {
  double c, s;
  explicit Rotation(double phiDeg) : c(std::cos(phiDeg * kRadiansPerDegreeAstrometric)), s(std::sin(phiDeg * kRadiansPerDegreeAstrometric)) {}
  double U(double x, double y) const { return x * c + y * s; }
  double V(double x, double y) const { return -x * s + y * c; }
};

// Stars per list in the histograms: the smaller count, at most kHistogramStars, and 0 when a count
// is negative.
int HistogramStarCount(int catalogueCount, int frameCount) {
  return std::max(0, std::min({catalogueCount, frameCount, kHistogramStars}));
}

// Rounds to the nearest bin. The upper bound is bins - 0.5 so the rounded index never passes the
// last bin: 499.4 lands in bin 499, while 499.5 and negative values are dropped.
void AddToBin(std::vector<double>& histogram, double value, double upper) {
  if (value >= 0.0 && value < upper) histogram[static_cast<size_t>(value + 0.5)] += 1.0;
}

// Smoothed histogram minus the running mean of +-21 bins around each bin.
std::vector<double> SmoothedPeakness(const std::vector<double>& histogram) {
  const std::vector<double> smooth = SmoothGaussian(histogram, 1.0);
  const int n = static_cast<int>(smooth.size());
  std::vector<double> out(smooth.size());
  for (int k = 0; k < n; ++k) {
    // Near the ends the window is cut off and the mean divides by the bins actually summed; at k =
    // 0 it averages bins 0 to 21.
    const int lo = std::max(0, k - kBackgroundHalfWidth);
    const int hi = std::min(n - 1, k + kBackgroundHalfWidth);
    double sum = 0.0;
    for (int i = lo; i <= hi; ++i) sum += smooth[static_cast<size_t>(i)];
    // Subtracting the local mean removes the broad pedestal that random pairs build. Only a bin
    // standing above its surroundings can stay positive and be found by FindPeak.
    out[static_cast<size_t>(k)] = smooth[static_cast<size_t>(k)] - sum / (hi - lo + 1);
  }
  return out;
}

}  // namespace

std::vector<StarEntry> SelectBrightStars(const std::vector<StarEntry>& stars) {
  // Both extremes start at 0, so the limit is at least 0 and the loop below stops at the latest
  // when the limit falls under min(0, brightest magnitude).
  double largest = 0.0;
  double smallest = 0.0;
  for (const StarEntry& s : stars) {
    largest = std::max(largest, s.mag);
    smallest = std::min(smallest, s.mag);
  }
  // A star exactly at the limit is never kept, so when the largest magnitude is between 0 and 15
  // the stars at that magnitude are left out even without lowering.
  double limit = std::min(largest, 15.0);
  const auto brighterThan = [&](double l) {
    return std::count_if(stars.begin(), stars.end(), [l](const StarEntry& s) { return s.mag < l; });
  };
  // Lists of more than 1200 stars always lose at least one magnitude step, even when fewer are
  // brighter than the first limit. For example, 2000 stars with magnitudes up to 14.3 start at
  // 13.3 and drop by 1 while more than 1200 remain below.
  if (static_cast<int>(stars.size()) > kMaxMatchedFrameStars) {
    limit -= 1.0;
    // Once the limit is below the brightest star nothing is left, so the loop ends there.
    while (limit >= smallest && brighterThan(limit) > kMaxMatchedFrameStars) limit -= 1.0;
  }
  std::vector<StarEntry> out;
  for (const StarEntry& s : stars) {
    if (s.mag < limit) out.push_back(s);
  }
  return out;
}

std::vector<int> SortByMagnitude(const std::vector<StarEntry>& stars) {
  std::vector<int> index(stars.size());
  for (size_t i = 0; i < index.size(); ++i) index[i] = static_cast<int>(i);
  std::stable_sort(index.begin(), index.end(),
                   [&](int a, int b) { return stars[static_cast<size_t>(a)].mag < stars[static_cast<size_t>(b)].mag; });
  return index;
}

std::vector<double> SmoothGaussian(const std::vector<double>& values, double sigma) {
  const int n = static_cast<int>(values.size());
  std::vector<double> out(values.size(), 0.0);
  // A sigma that is zero, negative or NaN returns the input unchanged.
  if (!(sigma > 0.0)) return values;
  // sigma 1 gives hw = 5 and 11 weights.
  const int hw = static_cast<int>(5.0 * sigma);
  std::vector<double> weights(static_cast<size_t>(2 * hw + 1));
  double total = 0.0;
  for (int i = -hw; i <= hw; ++i) {
    const double w = std::exp(-(double)i * i / (2.0 * sigma * sigma));
    weights[static_cast<size_t>(i + hw)] = w;
    total += w;
  }
  for (double& w : weights) w /= total;
  // Each nonzero value is scattered over its neighbours, so skipping zero bins only saves time.
  // Weight that falls past either end is lost, not renormalised, so values near the ends come out
  // lower.
  for (int j = 0; j < n; ++j) {
    const double v = values[static_cast<size_t>(j)];
    if (v == 0.0) continue;
    for (int i = -hw; i <= hw; ++i) {
      const int k = j + i;
      if (k >= 0 && k < n) out[static_cast<size_t>(k)] += weights[static_cast<size_t>(i + hw)] * v;
    }
  }
  return out;
}

int FindPeak(const std::vector<double>& values) {
  int peak = -1;
  double best = 0.0;
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i] > best) {
      best = values[i];
      peak = static_cast<int>(i);
    }
  }
  return peak;
}

void FindOffset(const std::vector<StarEntry>& catalogue, const std::vector<int>& catalogueIndex,
                int catalogueCount, const std::vector<StarEntry>& frame,
                const std::vector<int>& frameIndex, int frameCount,
                const SimilarityTransform& transform, double& dx, double& dy) {
  const int m = HistogramStarCount(catalogueCount, frameCount);
  dx = dy = 0.0;
  // When either count is 0 the shift stays 0.
  if (m == 0) return;
  const Rotation rot(transform.phi);
  const double s = transform.scale;
  std::vector<double> u(static_cast<size_t>(m)), v(static_cast<size_t>(m));
  double mu = 0.0, mv = 0.0;
  // Frame stars are rotated but not shifted, and mu, mv become minus their centroid, so fu and fv
  // below are the rotated frame stars centred on 0.
  for (int i = 0; i < m; ++i) {
    const StarEntry& f = frame[static_cast<size_t>(frameIndex[static_cast<size_t>(i)])];
    u[static_cast<size_t>(i)] = rot.U(f.x, f.y);
    v[static_cast<size_t>(i)] = rot.V(f.x, f.y);
    mu += u[static_cast<size_t>(i)];
    mv += v[static_cast<size_t>(i)];
  }
  mu = -mu / m;
  mv = -mv / m;

  std::vector<double> hx(kOffsetBins, 0.0), hy(kOffsetBins, 0.0);
  const double half = kOffsetBins / 2;
  // Each of the m x m pairs adds its difference on each axis, up to 10 000 entries per histogram.
  // The true shift piles many pairs into one bin while wrong pairs spread out.
  for (int i = 0; i < m; ++i) {
    const double fu = u[static_cast<size_t>(i)] + mu;
    const double fv = v[static_cast<size_t>(i)] + mv;
    for (int j = 0; j < m; ++j) {
      const StarEntry& c = catalogue[static_cast<size_t>(catalogueIndex[static_cast<size_t>(j)])];
      AddToBin(hx, fu - c.x / s + half, kOffsetBins - 0.5);
      AddToBin(hy, fv - c.y / s + half, kOffsetBins - 0.5);
    }
  }
  // Without any peak the centroid alignment is the best guess left.
  int px = FindPeak(SmoothedPeakness(hx));
  int py = FindPeak(SmoothedPeakness(hy));
  if (px < 0) px = static_cast<int>(half);
  if (py < 0) py = static_cast<int>(half);
  // A peak in bin p means catalogue x is about fu - (p - 250), so dx = mu - (p - 250). A frame
  // centroid at u = 1000 (mu = -1000) and a peak in bin 253 give dx = -1003.
  dx = mu - (px - half);
  dy = mv - (py - half);
}

namespace {
// (99.5 / 4)^2 pixels^2, widened by a relative 1e-9.
constexpr double kFarthestSquared = (99.5 / 4.0) * (99.5 / 4.0) * (1.0 + 1e-9);
}  // namespace

double EstimateMatchRadius(const std::vector<StarEntry>& catalogue,
                           const std::vector<int>& catalogueIndex, int catalogueCount,
                           const std::vector<StarEntry>& frame, const std::vector<int>& frameIndex,
                           int frameCount, const SimilarityTransform& transform) {
  const int m = HistogramStarCount(catalogueCount, frameCount);
  const Rotation rot(transform.phi);
  const double s = transform.scale;
  std::vector<double> histogram(kRadiusBins, 0.0);
  // Pairs are measured with the full transform including dx and dy, so the histogram shows how far
  // the trial's overlay leaves true partners apart.
  for (int i = 0; i < m; ++i) {
    const StarEntry& f = frame[static_cast<size_t>(frameIndex[static_cast<size_t>(i)])];
    const double X = rot.U(f.x, f.y) + transform.dx;
    const double Y = rot.V(f.x, f.y) + transform.dy;
    for (int j = 0; j < m; ++j) {
      const StarEntry& c = catalogue[static_cast<size_t>(catalogueIndex[static_cast<size_t>(j)])];
      const double du = X - c.x / s;
      const double dv = Y - c.y / s;
      // Pairs clearly beyond the last bin need no hypot: the squared
      // distance decides them with a margin far above its rounding.
      if (du * du + dv * dv > kFarthestSquared) continue;
      // A distance r goes to bin round(4 r): 1.1 px gives t = 4.4, which lands in bin 4.
      const double t = 4.0 * std::hypot(du, dv);
      AddToBin(histogram, t, kRadiusBins - 0.5);
    }
  }
  const std::vector<double> smooth = SmoothGaussian(histogram, 1.0);
  const int pk = FindPeak(smooth);
  if (pk < 0) return 0.25;  // no pair close enough: the smallest radius
  // The walk goes outward from the peak to the first bin below 20 % of its height, never past
  // twice the peak bin. A peak in bin 4 falling below 20 % at bin 7 gives 1.75 px; one falling
  // only at bin 12 is capped at bin 8, giving 2.0 px. A peak in bin 0 caps at 0, and the 0.25 px
  // floor applies.
  const double threshold = 0.2 * smooth[static_cast<size_t>(pk)];
  int i = pk;
  while (i < kRadiusBins && !(smooth[static_cast<size_t>(i)] < threshold)) ++i;
  if (i > 2 * pk) i = 2 * pk;
  return std::max(0.25, 0.25 * i);
}

int CrossIdentify(std::vector<StarEntry>& catalogue, const std::vector<int>& catalogueIndex,
                  int catalogueCount, std::vector<StarEntry>& frame,
                  const std::vector<int>& frameIndex, int frameCount,
                  const SimilarityTransform& transform, double radius) {
  // Both whole lists are reset, not only the counted entries, so matches from an earlier call
  // never survive.
  for (StarEntry& c : catalogue) c.match = -1;
  for (StarEntry& f : frame) f.match = -1;
  const Rotation rot(transform.phi);
  const double s = transform.scale;
  const double r2 = radius * radius;
  // Counts larger than the index sizes are cut down to them.
  const int nf = std::min<int>(frameCount, static_cast<int>(frameIndex.size()));
  const int nc = std::min<int>(catalogueCount, static_cast<int>(catalogueIndex.size()));
  // X and Y keep the transformed position of each counted frame star, including those skipped for
  // their shift, so the clipping passes can reuse them by position.
  std::vector<double> X(static_cast<size_t>(std::max(nf, 0))), Y(X.size());

  // Catalogue positions in catalogue pixels, in index order, and the same
  // positions ordered by x so that only a stripe of width 2r is searched.
  std::vector<double> cx(static_cast<size_t>(std::max(nc, 0))), cy(cx.size());
  for (int j = 0; j < nc; ++j) {
    const StarEntry& c = catalogue[static_cast<size_t>(catalogueIndex[static_cast<size_t>(j)])];
    cx[static_cast<size_t>(j)] = c.x / s;
    cy[static_cast<size_t>(j)] = c.y / s;
  }
  std::vector<int> byX(cx.size());
  for (size_t j = 0; j < byX.size(); ++j) byX[j] = static_cast<int>(j);
  // Sorting by catalogue x lets lower_bound find the first star with x at least x - radius. The
  // scan stops past x + radius, and the circle test keeps only stars strictly inside the radius.
  std::sort(byX.begin(), byX.end(), [&](int a, int b) { return cx[static_cast<size_t>(a)] < cx[static_cast<size_t>(b)]; });
  std::vector<int> candidates;

  for (int i = 0; i < nf; ++i) {
    StarEntry& f = frame[static_cast<size_t>(frameIndex[static_cast<size_t>(i)])];
    const double x = rot.U(f.x, f.y) + transform.dx;
    const double y = rot.V(f.x, f.y) + transform.dy;
    X[static_cast<size_t>(i)] = x;
    Y[static_cast<size_t>(i)] = y;
    // Stars with a centroid shift of 1 pixel or more, or a NaN shift, keep match -1.
    if (!(f.shift < 1.0f)) continue;
    candidates.clear();
    auto it = std::lower_bound(byX.begin(), byX.end(), x - radius,
                               [&](int j, double v) { return cx[static_cast<size_t>(j)] < v; });
    for (; it != byX.end() && cx[static_cast<size_t>(*it)] <= x + radius; ++it) {
      const double du = x - cx[static_cast<size_t>(*it)];
      const double dv = y - cy[static_cast<size_t>(*it)];
      if (du * du + dv * dv < r2) candidates.push_back(*it);
    }
    // The partner rule depends on the order: catalogue-index order.
    std::sort(candidates.begin(), candidates.end());
    // The first candidate is taken, and a later one replaces it only with a strictly smaller
    // magnitude difference, so on a tie the earlier catalogue position wins. A catalogue star's
    // match holds the last frame position that took it.
    for (int j : candidates) {
      StarEntry& c = catalogue[static_cast<size_t>(catalogueIndex[static_cast<size_t>(j)])];
      bool take = f.match < 0;
      if (!take) {
        const StarEntry& partner =
            catalogue[static_cast<size_t>(catalogueIndex[static_cast<size_t>(f.match)])];
        take = std::fabs(f.mag - c.mag) < std::fabs(f.mag - partner.mag);
      }
      if (take) {
        f.match = j;
        c.match = i;
      }
    }
  }

  int n = 0;
  // Passes 0 to 2 each measure the mean and spread of the residuals on both axes and drop pairs
  // beyond 3.5 sigma. Pass 3 only counts, so the returned n is the number of pairs left after
  // three clips.
  for (int pass = 0; pass < 4; ++pass) {
    n = 0;
    double su = 0.0, sv = 0.0, suu = 0.0, svv = 0.0;
    for (int i = 0; i < nf; ++i) {
      const StarEntry& f = frame[static_cast<size_t>(frameIndex[static_cast<size_t>(i)])];
      if (f.match < 0) continue;
      const StarEntry& c = catalogue[static_cast<size_t>(catalogueIndex[static_cast<size_t>(f.match)])];
      const double u = X[static_cast<size_t>(i)] - c.x / s;
      const double v = Y[static_cast<size_t>(i)] - c.y / s;
      ++n;
      su += u;
      sv += v;
      suu += u * u;
      svv += v * v;
    }
    if (pass == 3) break;
    // With no pairs the divisor is 1, which avoids 0/0; nothing is left to drop.
    const double div = n > 0 ? n : 1;
    const double mu = su / div, mv = sv / div;
    // Population sigma. If rounding makes the variance slightly negative, sqrt gives NaN, the
    // comparisons below are false and that axis drops nothing.
    const double sigmaU = std::sqrt(suu / div - mu * mu);
    const double sigmaV = std::sqrt(svv / div - mv * mv);
    for (int i = 0; i < nf; ++i) {
      StarEntry& f = frame[static_cast<size_t>(frameIndex[static_cast<size_t>(i)])];
      if (f.match < 0) continue;
      StarEntry& c = catalogue[static_cast<size_t>(catalogueIndex[static_cast<size_t>(f.match)])];
      const double u = X[static_cast<size_t>(i)] - c.x / s;
      const double v = Y[static_cast<size_t>(i)] - c.y / s;
      // Dropping a pair clears both sides of it.
      if (std::fabs(u - mu) > 3.5 * sigmaU || std::fabs(v - mv) > 3.5 * sigmaV) {
        f.match = -1;
        c.match = -1;
      }
    }
  }
  return n;
}

}  // namespace kestrune
