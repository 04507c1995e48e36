/*
 * Tests the Gaussian profile model, its parameter derivatives, the 3 x 3 Gauss-Jordan solver and
 * the Levenberg-Marquardt fit built on them. A first MarquardtStep on a fresh state, or on one
 * whose lambda is negative, only sets lambda to 0.001 and records chi2 without moving the
 * parameters. Later steps either accept, dividing lambda by 10 and moving the parameters, or
 * reject, multiplying it by 10 and leaving them. FitGaussian ends at the first rejected step and
 * returns the parameters held then, or reports Aborted when its flag is set.
 */
#include "reducer/reduction/gaussian_fit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace kestrune {
namespace {

// Data() returns pointers into these vectors, so the Series must outlive the view and must not
// grow while the view is in use.
struct Series {
  std::vector<double> x, y, sigma;
  GaussianData Data() const { return {x.data(), y.data(), sigma.data(), x.size()}; }
};

// Noiseless samples at each integer from `from` to `to` inclusive (13 points for -6..6) with unit
// sigma, so the true parameters give chi^2 of exactly 0.
Series FromModel(const GaussianParams& truth, int from, int to) {
  Series s;
  for (int i = from; i <= to; ++i) {
    s.x.push_back(i);
    s.y.push_back(GaussianModel(i, truth));
    s.sigma.push_back(1.0);
  }
  return s;
}

// d[j] is ordered amplitude, centre, sigma, matching the pointer chosen for each j. The tolerance
// is relative to the size of the central difference.
TEST(GaussianModel, DerivativesMatchFiniteDifferences) {
  const GaussianParams a{80.0, 0.4, 1.3};
  for (double x : {-3.0, -0.7, 0.4, 1.9, 4.2}) {
    double d[3];
    const double y = GaussianModel(x, a, d);
    EXPECT_NEAR(y, 80.0 * std::exp(-0.5 * (x - 0.4) * (x - 0.4) / (1.3 * 1.3)), 1e-5);
    const double h = 1e-6;
    for (int j = 0; j < 3; ++j) {
      GaussianParams up = a, down = a;
      double* pu = j == 0 ? &up.amplitude : (j == 1 ? &up.center : &up.sigma);
      double* pd = j == 0 ? &down.amplitude : (j == 1 ? &down.center : &down.sigma);
      *pu += h;
      *pd -= h;
      const double numeric = (GaussianModel(x, up) - GaussianModel(x, down)) / (2 * h);
      EXPECT_NEAR(d[j], numeric, 1e-4 * (1 + std::fabs(numeric))) << "x=" << x << " j=" << j;
    }
  }
}

// rhs is built as m times the solution, so the solver, which overwrites rhs in place, must return
// that solution.
TEST(GaussJordan, SolvesRegularSystemsIncludingPivotSwaps) {
  struct Case {
    double m[3][3];
    double solution[3];
  };
  const Case cases[] = {
      {{{2, 0, 0}, {0, 3, 0}, {0, 0, 4}}, {1, -2, 0.5}},
      {{{0, 1, 2}, {1, 0, 3}, {4, -3, 8}}, {1, 2, 3}},        // zero on the diagonal
      {{{1e-8, 1, 1}, {1, 1, 0}, {0, 2, 5}}, {-1, 4, 0.25}},  // tiny first pivot
      {{{4, 1, 2}, {1, 5, 3}, {2, 3, 6}}, {0.3, -0.7, 1.1}},  // symmetric like alpha
  };
  for (const Case& c : cases) {
    double m[3][3], rhs[3];
    for (int j = 0; j < 3; ++j) {
      rhs[j] = 0;
      for (int k = 0; k < 3; ++k) {
        m[j][k] = c.m[j][k];
        rhs[j] += c.m[j][k] * c.solution[k];
      }
    }
    SolveGaussJordan3(m, rhs);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(rhs[j], c.solution[j], 1e-9);
  }
}

// Only finiteness is required; a singular system has no unique answer to compare against.
TEST(GaussJordan, SingularMatrixGivesFiniteAnswer) {
  double zero[3][3] = {};
  double rhs[3] = {1.0, 2.0, 3.0};
  SolveGaussJordan3(zero, rhs);
  for (double v : rhs) EXPECT_TRUE(std::isfinite(v));

  double rankOne[3][3] = {{1, 2, 3}, {2, 4, 6}, {3, 6, 9}};
  double rhs2[3] = {1.0, 1.0, 1.0};
  SolveGaussJordan3(rankOne, rhs2);
  for (double v : rhs2) EXPECT_TRUE(std::isfinite(v));
}

TEST(FitGaussian, ConvergesToGeneratingParametersAndStopsAtFirstRejectedStep) {
  const GaussianParams truth{100.0, 0.3, 1.5};
  const Series s = FromModel(truth, -6, 6);
  const GaussianParams start{90.0, 0.0, 0.72};
  GaussianParams result;
  // The start width of 0.72 is about half the true 1.5, so the fit has to travel.
  ASSERT_EQ(FitGaussian(s.Data(), start, true, result), FitStatus::Converged);
  EXPECT_NEAR(result.amplitude, 100.0, 1e-9);
  EXPECT_NEAR(result.center, 0.3, 1e-9);
  EXPECT_NEAR(result.sigma, 1.5, 1e-9);

  // Replay the steps by hand: the fit must end with the parameters held when
  // lambda first grew, not one step earlier or later.
  GaussianParams a = start;
  MarquardtState state;
  MarquardtStep(s.Data(), a, state);
  state.lambda = 0.001;
  double previousLambda = 0.001;
  int steps = 0;
  for (;;) {
    MarquardtStep(s.Data(), a, state);
    ++steps;
    // 5e-30 guards against an endless run of accepted steps: 0.001 falls below it after 27
    // divisions by 10, within the 30-step bound checked below.
    if (state.lambda > previousLambda || state.lambda < 5e-30) break;
    previousLambda = state.lambda;
  }
  EXPECT_GT(state.lambda, previousLambda) << "ended by a rejected step";
  EXPECT_LT(steps, 30);
  // Exact equality: FitGaussian must return the very parameters held when lambda first grew.
  EXPECT_EQ(result.amplitude, a.amplitude);
  EXPECT_EQ(result.center, a.center);
  EXPECT_EQ(result.sigma, a.sigma);
  EXPECT_LT(state.previousChi2, 1e-16);
}

TEST(FitGaussian, RejectedFirstStepReturnsTheStart) {
  // Started at the exact answer chi^2 is 0 and no step can lower it.
  const GaussianParams truth{42.0, -0.25, 1.1};
  const Series s = FromModel(truth, -6, 6);
  // {1, 2, 3} checks that result is overwritten even when no step is ever accepted.
  GaussianParams result{1, 2, 3};
  ASSERT_EQ(FitGaussian(s.Data(), truth, false, result), FitStatus::Converged);
  EXPECT_EQ(result.amplitude, truth.amplitude);
  EXPECT_EQ(result.center, truth.center);
  EXPECT_EQ(result.sigma, truth.sigma);
}

TEST(FitGaussian, SingularCurvatureStaysFinite) {
  // Zero amplitude makes the centre and width derivatives vanish.
  Series s;
  for (int i = -6; i <= 6; ++i) {
    s.x.push_back(i);
    s.y.push_back(0.0);
    s.sigma.push_back(1.0);
  }
  GaussianParams result;
  // Only finiteness is checked, since the singular solve has no defined answer.
  FitGaussian(s.Data(), GaussianParams{0.0, 0.0, 0.72}, true, result);
  EXPECT_TRUE(std::isfinite(result.amplitude));
  EXPECT_TRUE(std::isfinite(result.center));
  EXPECT_TRUE(std::isfinite(result.sigma));
}

TEST(MarquardtStep, InitialisesThenAcceptsOrRejects) {
  const Series s = FromModel(GaussianParams{50.0, 0.0, 1.0}, -5, 5);
  GaussianParams a{40.0, 0.2, 1.3};
  MarquardtState state;
  // A negative lambda marks the state for initialisation, as the expectations below show.
  state.lambda = -5.0;
  MarquardtStep(s.Data(), a, state);
  EXPECT_EQ(state.lambda, 0.001);
  EXPECT_EQ(a.amplitude, 40.0);
  EXPECT_GT(state.chi2, 0.0);
  EXPECT_EQ(state.chi2, state.previousChi2);
  const double before = state.previousChi2;
  MarquardtStep(s.Data(), a, state);
  EXPECT_NEAR(state.lambda, 0.0001, 1e-18);  // accepted: lambda / 10
  EXPECT_LT(state.previousChi2, before);
  EXPECT_NE(a.amplitude, 40.0);

  // A huge damping forces tiny steps that still lower chi^2, so force a
  // rejection instead by starting at the answer.
  GaussianParams exact{50.0, 0.0, 1.0};
  MarquardtState st2;
  MarquardtStep(s.Data(), exact, st2);
  MarquardtStep(s.Data(), exact, st2);
  EXPECT_NEAR(st2.lambda, 0.01, 1e-15);  // rejected: lambda * 10
  EXPECT_EQ(exact.amplitude, 50.0);
  EXPECT_EQ(exact.sigma, 1.0);
}

TEST(FitGaussian, AbortFlagEndsTheFit) {
  const Series s = FromModel(GaussianParams{100.0, 0.3, 1.5}, -6, 6);
  // Set before the call, the flag ends the fit at once, while a clear flag lets it converge.
  std::atomic<bool> abort{true};
  GaussianParams result;
  EXPECT_EQ(FitGaussian(s.Data(), GaussianParams{90.0, 0.0, 0.72}, true, result, &abort),
            FitStatus::Aborted);
  std::atomic<bool> idle{false};
  EXPECT_EQ(FitGaussian(s.Data(), GaussianParams{90.0, 0.0, 0.72}, true, result, &idle),
            FitStatus::Converged);
}

}  // namespace
}  // namespace kestrune
