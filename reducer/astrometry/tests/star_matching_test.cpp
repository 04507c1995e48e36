/*
 * Unit tests for the star-matching steps: bright-star selection, magnitude ordering, Gaussian
 * smoothing and peak finding, the offset search, cross-identification with sigma clipping,
 * refinement of a similarity transform, and the SVD solver. Helpers build star lists from bare
 * magnitudes, or from a random catalogue mapped into a frame through a known transform, so each
 * result can be checked against the truth. The refinement test shows the usual order of calls. It
 * sorts both lists with SortByMagnitude, pairs them with CrossIdentify, then passes that pair
 * count to RefineSolution, which updates the transform in place. A plain pair-by-pair rewrite of
 * the pairing rule checks CrossIdentify on crowded lists with magnitude ties.
 */
#include "reducer/astrometry/star_matching.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "common/angle_units.h"
#include "reducer/astrometry/refine_solution.h"
#include "reducer/astrometry/singular_value_decomposition.h"

namespace kestrune {
namespace {

// Rotation angles phi are in degrees; this converts them for std::cos and std::sin.
constexpr double kRadPerDeg = tellwyn::kRadiansPerDegreeAstrometric;

// Only position, magnitude and centroid shift are set; every other field keeps its default. A
// shift of 0 keeps the star eligible, because frame stars with a shift of 1 or more are never
// paired.
StarEntry Star(double x, double y, double mag, float shift = 0.0f) {
  StarEntry s;
  s.x = x;
  s.y = y;
  s.mag = mag;
  s.shift = shift;
  return s;
}

// Star i sits at (i, 0) and carries index i, so a test can see which inputs survive selection and
// in what order.
std::vector<StarEntry> WithMagnitudes(const std::vector<double>& mags) {
  std::vector<StarEntry> out;
  for (size_t i = 0; i < mags.size(); ++i) {
    out.push_back(Star(static_cast<double>(i), 0.0, mags[i]));
    out.back().index = static_cast<int>(i);
  }
  return out;
}

// These results fit a limit equal to the faintest magnitude, here 3. Only stars strictly brighter
// are kept: those at 1 and 2, in input order.
TEST(SelectBrightStars, DropsStarsAtTheLimitAndKeepsListOrder) {
  const auto picked = SelectBrightStars(WithMagnitudes({3.0, 1.0, 3.0, 2.0, 3.0}));
  ASSERT_EQ(picked.size(), 2u);
  EXPECT_EQ(picked[0].index, 1);
  EXPECT_EQ(picked[1].index, 3);
}

TEST(SelectBrightStars, LimitNeverAboveFifteenNorBelowZeroStart) {
  // Largest magnitude 20: the limit is 15.
  EXPECT_EQ(SelectBrightStars(WithMagnitudes({14.9, 15.0, 20.0})).size(), 1u);
  // All instrumental magnitudes negative: the limit starts at 0 and keeps all.
  EXPECT_EQ(SelectBrightStars(WithMagnitudes({-12.0, -9.0, -0.5})).size(), 3u);
}

// The three cases show that the star count is checked again after each one-magnitude step. With
// 1251 stars, the limit of -1 still keeps 1250, which is above 1200, so it drops to -2.
TEST(SelectBrightStars, LowersTheLimitInWholeMagnitudesAbove1200Stars) {
  struct Case {
    int faint, bright;  // stars at -0.5 and at -1.5
    size_t expected;
  } cases[] = {
      {650, 650, 650},  // 1300 stars: limit -1 keeps the 650 at -1.5
      {1, 1250, 0},     // 1251 stars, 1250 of them below -1: down to -2 leaves none
      {0, 1200, 1200},  // exactly 1200 stars: the limit stays at 0
  };
  for (const Case& c : cases) {
    std::vector<double> mags(static_cast<size_t>(c.faint), -0.5);
    mags.insert(mags.end(), static_cast<size_t>(c.bright), -1.5);
    // The total star count goes into the failure message so a failing case can be identified.
    EXPECT_EQ(SelectBrightStars(WithMagnitudes(mags)).size(), c.expected) << mags.size();
  }
}

// The result holds list indices, brightest first. Equal magnitudes keep input order: 1 before 3 at
// 1.0, and 0 before 2 at 2.0.
TEST(SortByMagnitude, BrightestFirstAndStable) {
  const auto index = SortByMagnitude(WithMagnitudes({2.0, 1.0, 2.0, 1.0, 0.5}));
  EXPECT_EQ(index, (std::vector<int>{4, 1, 3, 0, 2}));
}

// A unit spike shows the kernel directly. Its weights follow exp(-k*k/2) for sigma 1, reach five
// samples either side (eleven values) and sum to 1.
TEST(SmoothGaussian, ElevenNormalisedWeightsForSigmaOne) {
  std::vector<double> spike(21, 0.0);
  spike[10] = 1.0;
  const auto out = SmoothGaussian(spike, 1.0);
  double sum = 0.0;
  int nonZero = 0;
  for (double v : out) {
    sum += v;
    if (v > 0.0) ++nonZero;
  }
  EXPECT_NEAR(sum, 1.0, 1e-12);
  EXPECT_EQ(nonZero, 11);
  EXPECT_NEAR(out[9] / out[10], std::exp(-0.5), 1e-12);
  // Five samples out: exp(-25/2) = exp(-12.5), the outermost weight kept.
  EXPECT_NEAR(out[15] / out[10], std::exp(-12.5), 1e-12);
  EXPECT_EQ(out[9], out[11]);
  // At an edge the part beyond the end is lost.
  std::vector<double> edge(21, 0.0);
  // A spike at index 0 loses the five left-hand weights. By symmetry they make up (1 - centre) /
  // 2, leaving 0.5 + centre / 2.
  edge[0] = 1.0;
  const auto lost = SmoothGaussian(edge, 1.0);
  double edgeSum = 0.0;
  for (double v : lost) edgeSum += v;
  EXPECT_NEAR(edgeSum, 0.5 + out[10] / 2.0, 1e-12);
}

// The expected results fit a rule that returns the first index of the largest value above 0, and
// -1 when no value is positive or the list is empty. The last case shows that a small positive
// value still counts.
TEST(FindPeak, FirstLargestPositiveOrNone) {
  EXPECT_EQ(FindPeak({0.0, 3.0, 1.0, 3.0}), 1);
  EXPECT_EQ(FindPeak({-1.0, 0.0, -0.5}), -1);
  EXPECT_EQ(FindPeak({}), -1);
  EXPECT_EQ(FindPeak({-2.0, 0.1}), 1);
}

// A catalogue (arcsec) and a frame made from it with a known transform.
struct PairedLists {
  // Catalogue positions are in arcsec (pixels times scale) and frame positions are in pixels. The
  // index lists hold each list's magnitude order.
  std::vector<StarEntry> catalogue, frame;
  std::vector<int> catIndex, frameIndex;
};

// Each catalogue pixel (X, Y) lies in plus or minus 150. The frame star is (X - dx, Y - dy)
// rotated by phi. Star i has the same magnitude in both lists.
PairedLists MakePairs(int count, const SimilarityTransform& t, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> pos(-150.0, 150.0), mag(5.0, 12.0), jitter(-0.01, 0.01);
  PairedLists p;
  const double c = std::cos(t.phi * kRadPerDeg), s = std::sin(t.phi * kRadPerDeg);
  for (int i = 0; i < count; ++i) {
    const double X = pos(random), Y = pos(random);  // catalogue pixels
    const double m = mag(random);
    p.catalogue.push_back(Star(X * t.scale, Y * t.scale, m));
    // Shifting and then rotating by phi inverts the mapping the pairing uses: rotate by -phi, then
    // add dx, dy. So every frame star lands back on its catalogue pixel, give or take the jitter.
    const double a = X - t.dx, b = Y - t.dy;
    // A hundredth of a pixel of scatter, as measured positions have.
    p.frame.push_back(Star(a * c - b * s + jitter(random), a * s + b * c + jitter(random), m, 0.2f));
  }
  // Equal magnitudes give identical orders, so position j in catIndex and in frameIndex names the
  // same star.
  p.catIndex = SortByMagnitude(p.catalogue);
  p.frameIndex = SortByMagnitude(p.frame);
  return p;
}

TEST(FindOffset, RecoversTheShiftForTheRightRotation) {
  const SimilarityTransform truth{7.0, 12.0, 143.0, -88.0};
  PairedLists p = MakePairs(80, truth, 3);
  double dx = 0, dy = 0;
  // FindOffset is given the true rotation and scale but no shift, and must find the shift on its
  // own. The counts of 80 use every star.
  FindOffset(p.catalogue, p.catIndex, 80, p.frame, p.frameIndex, 80, {7.0, 12.0, 0, 0}, dx, dy);
  EXPECT_NEAR(dx, truth.dx, 1.0);
  EXPECT_NEAR(dy, truth.dy, 1.0);
  // The radius comes from the pairs under the found shift. This test and the empty-list test show
  // results from 0.25 up to 4.
  const double r = EstimateMatchRadius(p.catalogue, p.catIndex, 80, p.frame, p.frameIndex, 80,
                                       {7.0, 12.0, dx, dy});
  EXPECT_GE(r, 0.25);
  EXPECT_LE(r, 4.0);
}

TEST(FindOffset, EmptyListsGiveNoShift) {
  std::vector<StarEntry> none;
  std::vector<int> noIndex;
  double dx = 5, dy = 5;
  // dx and dy start at 5, so the zeros below show that FindOffset overwrites them even with no
  // stars.
  FindOffset(none, noIndex, 0, none, noIndex, 0, {0, 13.8, 0, 0}, dx, dy);
  EXPECT_EQ(dx, 0.0);
  EXPECT_EQ(dy, 0.0);
  // With no pairs the radius falls back to 0.25, the smallest value the previous test allows.
  EXPECT_EQ(EstimateMatchRadius(none, noIndex, 0, none, noIndex, 0, {0, 13.8, 0, 0}), 0.25);
}

TEST(CrossIdentify, CloserMagnitudeWinsAndTiesKeepTheFirst) {
  // Frame star at the origin, identity transform, scale 1.
  struct Case {
    double magA, magB;  // two catalogue stars, both within the radius
    int expected;       // catalogue index position chosen
  } cases[] = {
      {5.0, 6.0, 1},  // frame mag 6: B is closer although A is brighter
      {6.5, 5.5, 0},  // equal differences: the first in index order (the brighter) stays
      {6.0, 9.0, 0},
  };
  for (const Case& c : cases) {
    // Both catalogue stars lie 0.5 from the frame star, inside the radius of 1, so only magnitudes
    // decide. In the second case, sorting puts B (5.5) at position 0.
    std::vector<StarEntry> cat = {Star(0.5, 0.0, c.magA), Star(-0.5, 0.0, c.magB)};
    std::vector<StarEntry> frame = {Star(0.0, 0.0, 6.0)};
    const auto ci = SortByMagnitude(cat);
    const auto fi = SortByMagnitude(frame);
    // The transform is {phi, scale, dx, dy}, here the identity with scale 1.
    CrossIdentify(cat, ci, 2, frame, fi, 1, {0.0, 1.0, 0.0, 0.0}, 1.0);
    // The pair is alone, so the clipping keeps it (deviations are 0).
    ASSERT_GE(frame[0].match, 0) << c.magA << " " << c.magB;
    EXPECT_EQ(frame[0].match, c.expected) << c.magA << " " << c.magB;
    // The chosen catalogue star's match holds the frame star's position in the frame's index
    // order, which is 0 for the only frame star.
    EXPECT_EQ(cat[static_cast<size_t>(ci[static_cast<size_t>(c.expected)])].match, 0);
  }
}

TEST(CrossIdentify, LargeShiftNeverMatchesAndOutliersAreClipped) {
  const SimilarityTransform t{-4.0, 10.0, 20.0, 30.0};
  PairedLists p = MakePairs(60, t, 11);
  p.frame[5].shift = 1.0f;  // centroid moved a whole pixel: never matched
  // One pair off by 1.5 pixels in x while all others are exact.
  const double c = std::cos(t.phi * kRadPerDeg), s = std::sin(t.phi * kRadPerDeg);
  // A move of (1.5c, 1.5s) in the frame rotates back to (1.5, 0) in catalogue pixels. The pair
  // still falls inside radius 3, so only the clipping can remove it: the other deviations are
  // about 0.01.
  p.frame[9].x += 1.5 * c;
  p.frame[9].y += 1.5 * s;
  const int n = CrossIdentify(p.catalogue, p.catIndex, 60, p.frame, p.frameIndex, 60, t, 3.0);
  EXPECT_EQ(p.frame[5].match, -1);
  EXPECT_EQ(p.frame[9].match, -1);
  // 60 stars less the skipped star 5 and the clipped star 9.
  EXPECT_EQ(n, 58);
  // Every remaining pair points at its own catalogue star (same position in the lists).
  for (size_t i = 0; i < p.frame.size(); ++i) {
    if (p.frame[i].match < 0) continue;
    // match is a position in catIndex. Because both index lists are the same, that position must
    // name catalogue star i.
    EXPECT_EQ(p.catIndex[static_cast<size_t>(p.frame[i].match)], static_cast<int>(i));
  }
}

// The pairing rule written out pair by pair, as plainly as possible.
int ReferenceCrossIdentify(std::vector<StarEntry>& cat, const std::vector<int>& ci,
                           std::vector<StarEntry>& frame, const std::vector<int>& fi,
                           const SimilarityTransform& t, double r) {
  // Both lists are reset, so stale matches from earlier calls never count.
  for (auto& c : cat) c.match = -1;
  for (auto& f : frame) f.match = -1;
  const double co = std::cos(t.phi * kRadPerDeg), si = std::sin(t.phi * kRadPerDeg);
  // X and Y rotate a frame star by -phi and add the shift, giving catalogue pixels. Catalogue
  // positions are divided by scale to compare in the same units.
  const auto X = [&](const StarEntry& f) { return f.x * co + f.y * si + t.dx; };
  const auto Y = [&](const StarEntry& f) { return -f.x * si + f.y * co + t.dy; };
  // Frame stars are taken in magnitude order, and each scans every catalogue star in index order.
  // Only a strictly smaller magnitude difference replaces the current pick, so a tie keeps the
  // brighter, earlier candidate.
  for (size_t i = 0; i < fi.size(); ++i) {
    StarEntry& f = frame[static_cast<size_t>(fi[i])];
    if (f.shift >= 1.0f) continue;
    for (size_t j = 0; j < ci.size(); ++j) {
      StarEntry& c = cat[static_cast<size_t>(ci[j])];
      const double du = X(f) - c.x / t.scale, dv = Y(f) - c.y / t.scale;
      // The radius test is strict: a star exactly r away is not paired.
      if (du * du + dv * dv >= r * r) continue;
      if (f.match < 0 || std::fabs(f.mag - c.mag) <
                             std::fabs(f.mag - cat[static_cast<size_t>(ci[static_cast<size_t>(f.match)])].mag)) {
        // Both sides store positions in the index lists, not list indices. Catalogue stars are not
        // reserved, so a later frame star can claim one again and overwrite its match.
        f.match = static_cast<int>(j);
        c.match = static_cast<int>(i);
      }
    }
  }
  int n = 0;
  // Three passes clip. The fourth pass only counts, so the returned n is the number of pairs left
  // after three rounds.
  for (int pass = 0; pass < 4; ++pass) {
    double su = 0, sv = 0, suu = 0, svv = 0;
    n = 0;
    for (size_t i = 0; i < fi.size(); ++i) {
      const StarEntry& f = frame[static_cast<size_t>(fi[i])];
      if (f.match < 0) continue;
      const StarEntry& c = cat[static_cast<size_t>(ci[static_cast<size_t>(f.match)])];
      const double u = X(f) - c.x / t.scale, v = Y(f) - c.y / t.scale;
      ++n;
      su += u;
      sv += v;
      suu += u * u;
      svv += v * v;
    }
    if (pass == 3) break;
    // With no pairs left the divisor becomes 1, so the means stay 0 instead of dividing by zero.
    const double d = n > 0 ? n : 1;
    const double mu = su / d, mv = sv / d;
    // The limit is 3.5 population standard deviations per axis. When all deviations are equal the
    // limit is 0, and |u - mu| > 0 is false, so nothing is dropped.
    const double su3 = 3.5 * std::sqrt(suu / d - mu * mu), sv3 = 3.5 * std::sqrt(svv / d - mv * mv);
    for (size_t i = 0; i < fi.size(); ++i) {
      StarEntry& f = frame[static_cast<size_t>(fi[i])];
      if (f.match < 0) continue;
      StarEntry& c = cat[static_cast<size_t>(ci[static_cast<size_t>(f.match)])];
      const double u = X(f) - c.x / t.scale, v = Y(f) - c.y / t.scale;
      // A pair beyond the limit on either axis is undone on both sides.
      if (std::fabs(u - mu) > su3 || std::fabs(v - mv) > sv3) f.match = c.match = -1;
    }
  }
  return n;
}

TEST(CrossIdentify, SameResultAsThePlainPairwiseRule) {
  // Crowded lists with whole-number magnitudes, so that several catalogue
  // stars fall within the radius and magnitude ties happen.
  std::mt19937 random(17);
  std::uniform_real_distribution<double> pos(-60.0, 60.0), wobble(-1.5, 1.5);
  std::uniform_int_distribution<int> mag(5, 9);
  for (double radius : {0.5, 2.0, 4.0}) {
    std::vector<StarEntry> cat, frame;
    // Catalogue positions are pixels times 12, matching the transform's scale of 12 below.
    for (int i = 0; i < 300; ++i) cat.push_back(Star(pos(random) * 12.0, pos(random) * 12.0, mag(random)));
    for (int i = 0; i < 250; ++i) {
      const StarEntry& c = cat[static_cast<size_t>(i)];
      // Each frame star copies catalogue star i with up to 1.5 pixels of wobble. Every 17th star
      // (15 of the 250) gets a shift of 1.2 and must stay unpaired.
      frame.push_back(Star(c.x / 12.0 + wobble(random), c.y / 12.0 + wobble(random), mag(random),
                           i % 17 == 0 ? 1.2f : 0.3f));
    }
    const auto ci = SortByMagnitude(cat);
    const auto fi = SortByMagnitude(frame);
    // Copies taken before either call let both versions start from the same input.
    std::vector<StarEntry> refCat = cat, refFrame = frame;
    const SimilarityTransform t{0.0, 12.0, 0.0, 0.0};
    const int n = CrossIdentify(cat, ci, 300, frame, fi, 250, t, radius);
    const int expected = ReferenceCrossIdentify(refCat, ci, refFrame, fi, t, radius);
    EXPECT_EQ(n, expected) << radius;
    EXPECT_GT(n, 0);
    // Every match field must agree, not just the count, so order and tie rules are compared too.
    for (size_t i = 0; i < frame.size(); ++i) ASSERT_EQ(frame[i].match, refFrame[i].match) << i;
    for (size_t j = 0; j < cat.size(); ++j) ASSERT_EQ(cat[j].match, refCat[j].match) << j;
  }
}

TEST(RefineSolution, ConvergesFromANearbyStartInThreeSteps) {
  const SimilarityTransform truth{3.3, 13.9, -40.0, 25.0};
  PairedLists p = MakePairs(50, truth, 5);
  // The start is off by 0.1 degree in rotation, 0.1 in scale, and half a pixel and one pixel in
  // shift.
  SimilarityTransform t{3.2, 13.8, -40.5, 24.0};
  double rms = 0;
  for (int i = 0; i < 3; ++i) {
    // Radius 4 covers the starting error, so all 50 pairs are expected in every round.
    const int n = CrossIdentify(p.catalogue, p.catIndex, 50, p.frame, p.frameIndex, 50, t, 4.0);
    ASSERT_EQ(n, 50);
    // RefineSolution takes the pair count, rewrites t in place and returns the fit's rms.
    ASSERT_TRUE(RefineSolution(p.catalogue, p.catIndex, p.frame, p.frameIndex, 50, n, t, rms));
  }
  EXPECT_NEAR(t.phi, truth.phi, 2e-3);
  EXPECT_NEAR(t.scale, truth.scale, 2e-3);
  EXPECT_NEAR(t.dx, truth.dx, 0.02);
  EXPECT_NEAR(t.dy, truth.dy, 0.02);
  // The rms must stay near the 0.01-pixel jitter put on the frame positions.
  EXPECT_LT(rms, 0.015);
}

TEST(RefineSolution, NoPairsIsNoSolution) {
  PairedLists p = MakePairs(5, {0, 10, 0, 0}, 1);
  SimilarityTransform t{1.0, 10.0, 2.0, 3.0};
  double rms = 0;
  // With zero pairs the call reports failure, sets rms to infinity and leaves the transform as it
  // was.
  EXPECT_FALSE(RefineSolution(p.catalogue, p.catIndex, p.frame, p.frameIndex, 5, 0, t, rms));
  EXPECT_TRUE(std::isinf(rms));
  EXPECT_EQ(t.phi, 1.0);
  EXPECT_EQ(t.dx, 2.0);
}

TEST(SingularValueDecomposition, ReconstructsTheMatrix) {
  std::mt19937 random(2);
  std::uniform_real_distribution<double> value(-5.0, 5.0);
  // One square case and one tall case; the matrix is row-major, rows by cols.
  for (int rows : {4, 7}) {
    const int cols = 4;
    std::vector<double> a(static_cast<size_t>(rows * cols));
    for (double& x : a) x = value(random);
    // u starts as a copy of a because the decomposition overwrites it with U. w receives the
    // singular values and v the cols-by-cols matrix V.
    std::vector<double> u = a, w, v;
    ASSERT_TRUE(SingularValueDecomposition(u, rows, cols, w, v));
    for (int i = 0; i < rows; ++i) {
      for (int j = 0; j < cols; ++j) {
        double sum = 0.0;
        // This rebuilds A as U times diag(w) times V transposed, entry by entry.
        for (int k = 0; k < cols; ++k) sum += u[i * cols + k] * w[k] * v[j * cols + k];
        EXPECT_NEAR(sum, a[i * cols + j], 1e-10);
      }
    }
    for (double x : w) EXPECT_GE(x, 0.0);
    // V is orthogonal.
    for (int i = 0; i < cols; ++i) {
      for (int j = 0; j < cols; ++j) {
        double dot = 0.0;
        // The sums are dot products of columns i and j of V.
        for (int k = 0; k < cols; ++k) dot += v[k * cols + i] * v[k * cols + j];
        EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-12);
      }
    }
  }
}

TEST(SvdBackSubstitute, SolvesRegularSystemsAndIgnoresZeroSingularValues) {
  std::vector<double> a = {4, 1, 0, 2,  //
                           1, 3, 1, 0,  //
                           0, 1, 5, 1,  //
                           2, 0, 1, 6};
  const std::vector<double> x = {1.0, -2.0, 0.5, 3.0};
  std::vector<double> b(4, 0.0);
  // b = A x, so the solve must return x.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) b[i] += a[i * 4 + j] * x[j];
  std::vector<double> w, v;
  ASSERT_TRUE(SingularValueDecomposition(a, 4, 4, w, v));
  // a now holds U from the decomposition, which is what the back substitution takes.
  const auto got = SvdBackSubstitute(a, w, v, 4, 4, b);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], x[i], 1e-12);

  // The last unknown does not appear at all: its singular value is exactly
  // 0 and the solution leaves it at 0 instead of dividing by 0.
  std::vector<double> s = {2, 0, 0, 0,  //
                           0, 3, 0, 0,  //
                           0, 0, 4, 0,  //
                           0, 0, 0, 0};
  ASSERT_TRUE(SingularValueDecomposition(s, 4, 4, w, v));
  int zeros = 0;
  for (double x : w) zeros += (x == 0.0);
  EXPECT_EQ(zeros, 1);
  // The right-hand side {2, 6, 8, 0} gives 2/2 = 1, 6/3 = 2 and 8/4 = 2. The unknown with a zero
  // singular value stays 0.
  const auto partial = SvdBackSubstitute(s, w, v, 4, 4, {2.0, 6.0, 8.0, 0.0});
  EXPECT_NEAR(partial[0], 1.0, 1e-12);
  EXPECT_NEAR(partial[1], 2.0, 1e-12);
  EXPECT_NEAR(partial[2], 2.0, 1e-12);
  EXPECT_EQ(partial[3], 0.0);
}

TEST(SingularValueDecomposition, NonFiniteInputFailsInsteadOfLooping) {
  // One NaN entry must make the decomposition return false.
  std::vector<double> a = {NAN, 1, 0, 0, 1, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4};
  std::vector<double> w, v;
  EXPECT_FALSE(SingularValueDecomposition(a, 4, 4, w, v));
}

}  // namespace
}  // namespace kestrune
