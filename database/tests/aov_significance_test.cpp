#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <thread>

#include "database/core/aov_search.h"
#include "database/core/aov_significance.h"
#include "tools/demo_frames/demo_field.h"
#include "tools/demo_frames/observing_plan.h"

namespace morvane {
namespace {

// I_x(a, b) by Simpson's rule on the beta density, after the substitution
// u = t^(1/a) ... kept simple: a, b >= 1 so the density is bounded.
double IncompleteBetaByQuadrature(double x, double a, double b) {
  auto density = [&](double t) { return std::pow(t, a - 1) * std::pow(1 - t, b - 1); };
  auto integrate = [&](double lo, double hi) {
    const int steps = 20000;
    const double h = (hi - lo) / steps;
    double sum = density(lo) + density(hi);
    for (int i = 1; i < steps; ++i) sum += density(lo + i * h) * (i % 2 ? 4 : 2);
    return sum * h / 3;
  };
  return integrate(0, x) / integrate(0, 1);
}

TEST(MorvaneAovSignificance, IncompleteBetaMatchesClosedFormsAndQuadrature) {
  struct Case {
    double x, a, b;
  };
  // The density's derivative is unbounded for a or b below 2, which
  // Simpson's rule resolves less well: a looser tolerance there.
  for (Case c : {Case{0.3, 2.5, 1.0}, Case{0.7, 1.0, 3.5}, Case{0.05, 7.5, 2.0}, Case{0.95, 47.5, 2.0},
                 Case{0.5, 8.0, 8.0}, Case{0.2, 1.5, 6.0}, Case{0.999, 10.0, 1.5}, Case{0.6, 2.0, 2.5}}) {
    double got = RegularizedIncompleteBeta(c.x, c.a, c.b);
    double tolerance = (c.a < 2 && c.a != 1) || (c.b < 2 && c.b != 1) ? 5e-6 : 1e-9;
    EXPECT_NEAR(got, IncompleteBetaByQuadrature(c.x, c.a, c.b), tolerance) << c.x << " " << c.a << " " << c.b;
    if (c.b == 1.0) {
      EXPECT_NEAR(got, std::pow(c.x, c.a), 1e-13);
    }
    if (c.a == 1.0) {
      EXPECT_NEAR(got, 1 - std::pow(1 - c.x, c.b), 1e-13);
    }
    EXPECT_NEAR(got + RegularizedIncompleteBeta(1 - c.x, c.b, c.a), 1.0, 1e-13);
  }
  EXPECT_EQ(RegularizedIncompleteBeta(0.0, 2, 3), 0.0);
  EXPECT_EQ(RegularizedIncompleteBeta(1.0, 2, 3), 1.0);
  EXPECT_TRUE(std::isnan(RegularizedIncompleteBeta(1.5, 2, 3)));
  EXPECT_TRUE(std::isnan(RegularizedIncompleteBeta(0.5, 0, 3)));
}

TEST(MorvaneAovSignificance, FalseAlarmProbabilityFollowsTheFDistribution) {
  // One harmonic (npar 3): P(F > f) with 2 and d2 degrees of freedom is
  // (1 + 2 f / d2)^(-d2 / 2) = (1 - θ)^(d2 / 2).
  for (int n : {10, 25, 100})
    for (double theta : {0.05, 0.3, 0.8}) {
      double p1 = std::pow(1 - theta, (n - 3) / 2.0);
      EXPECT_NEAR(AovSingleFrequencyProbability(theta, n, 3), p1, 1e-12 * std::max(1.0, p1 * 1e3));
      EXPECT_NEAR(AovFalseAlarmProbability(theta, n, 3, 1.0), p1, 1e-12);
      EXPECT_NEAR(AovFalseAlarmProbability(theta, n, 3, 250.0), 1 - std::pow(1 - p1, 250.0), 1e-12);
    }
  // Tiny single-frequency probabilities scale with Neff without rounding to 0.
  double p1 = AovSingleFrequencyProbability(0.9, 100, 5);
  ASSERT_GT(p1, 0.0);
  ASSERT_LT(p1, 1e-30);
  EXPECT_NEAR(AovFalseAlarmProbability(0.9, 100, 5, 3000.0) / (3000.0 * p1), 1.0, 1e-9);
  // No residual degrees of freedom, or nothing explained: certainly noise.
  EXPECT_EQ(AovFalseAlarmProbability(0.99, 5, 5, 100.0), 1.0);
  EXPECT_EQ(AovFalseAlarmProbability(0.0, 50, 5, 100.0), 1.0);
  EXPECT_EQ(AovFalseAlarmProbability(1.0, 50, 5, 100.0), 0.0);
  EXPECT_EQ(AovIndependentFrequencies(0.002, 10.0, 30.0, 5), 5 * (10.0 - 0.002) * 30.0);
  EXPECT_EQ(AovIndependentFrequencies(0.5, 0.6, 2.0, 3), 1.0);
  // The constant term's share is taken out before the F form.
  EXPECT_DOUBLE_EQ(AovStatisticAboutWeightedMean(0.6, 0.2), 0.5);
  EXPECT_EQ(AovStatisticAboutWeightedMean(0.6, 0.0), 0.6);
}

// Times of n frames planned as the demo plans them: 30 nights, random
// times within each night.
std::vector<double> DemoTimes(int frames, uint64_t seed) {
  demo::ObservingPlanRequest request;
  request.frames = frames;
  request.seed = seed;
  std::vector<double> t;
  for (const demo::PlannedFrame& f : demo::PlanObservations(request)) t.push_back(f.midJd);
  return t;
}

// Searches `count` series made by `make(index)` on two threads.
template <typename Make>
std::vector<AovStarResult> SearchMany(int count, const AovOptions& options, Make make) {
  std::vector<AovStarResult> results(count);
  auto work = [&](int first) {
    for (int i = first; i < count; i += 2) results[i] = SearchAovSeries(make(i), options);
  };
  std::thread other(work, 1);
  work(0);
  other.join();
  return results;
}

// Pure noise with the demo's sampling and errors between 0.005 and 0.03
// mag: the FAP must not claim more false detections than it promises.
TEST(MorvaneAovSignificance, CalibratedOnPureNoiseWithTheDemoSampling) {
  const AovOptions options;  // the dialog's defaults
  for (int n : {20, 40, 100}) {
    std::vector<AovStarResult> results = SearchMany(1000, options, [&](int i) {
      std::mt19937_64 rng(1000003ull * n + i);
      std::uniform_real_distribution<double> u(0.005, 0.03);
      std::normal_distribution<double> g(0.0, 1.0);
      AovSeries s;
      s.t = DemoTimes(n, 1 + i % 50);
      for (int k = 0; k < n; ++k) {
        double err = u(rng);
        s.m.push_back(11.0 + err * g(rng));
        s.w.push_back(1.0 / (err * err));
      }
      return s;
    });
    int below1 = 0, below10 = 0;
    for (const AovStarResult& r : results) {
      EXPECT_EQ(r.n, n);
      below1 += r.fap < 0.01;
      below10 += r.fap < 0.1;
    }
    std::printf("noise n=%d: FAP<0.01 in %.3f, FAP<0.1 in %.3f of 1000 series\n", n, below1 / 1000.0,
                below10 / 1000.0);
    EXPECT_LE(below1, 20) << "n " << n;
    EXPECT_LE(below10, 150) << "n " << n;
    // Not so conservative that noise never comes near: some series reach
    // the upper half of the scale.
    int belowHalf = 0;
    for (const AovStarResult& r : results) belowHalf += r.fap < 0.5;
    EXPECT_GT(belowHalf, 50) << "n " << n;
  }
}

TEST(MorvaneAovSignificance, SinusoidOfThreeSigmaIsFoundWithItsPeriod) {
  const AovOptions options;
  const double sigma = 0.01;
  struct Case {
    double period;
    uint64_t seed;
  };
  for (Case c : {Case{0.4137, 1}, Case{1.7632, 2}, Case{2.45, 3}, Case{0.2711, 4}, Case{0.6289, 5},
                 Case{0.1437, 6}, Case{1.13, 7}}) {
    std::mt19937_64 rng(c.seed);
    std::normal_distribution<double> g(0.0, sigma);
    AovSeries s;
    s.t = DemoTimes(40, c.seed);
    for (double t : s.t) {
      s.m.push_back(12.0 + 3 * sigma * std::sin(2 * M_PI * t / c.period + c.seed) + g(rng));
      s.w.push_back(1.0 / (sigma * sigma));
    }
    AovStarResult r = SearchAovSeries(s, options);
    std::printf("sinusoid P=%.4f d, n=40: period %.5f d, FAP %.2e\n", c.period, r.bestPeriod, r.fap);
    EXPECT_LT(r.fap, 0.001) << c.period;
    EXPECT_NEAR(r.bestPeriod, c.period, 0.01 * c.period);
  }
}

}  // namespace
}  // namespace morvane
