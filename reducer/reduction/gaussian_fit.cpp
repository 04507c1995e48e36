/*
 * Fits a three-parameter Gaussian to weighted points by Levenberg-Marquardt. GaussianModel gives
 * the value and its partial derivatives, GaussianSums turns them into the curvature matrix,
 * gradient and chi^2, and MarquardtStep solves the damped system with SolveGaussJordan3 and keeps
 * or drops the trial. FitGaussian drives the steps through one MarquardtState: a first call with
 * negative lambda fills the sums at the start parameters, and each later step reads the alpha,
 * beta and previousChi2 left by the last accepted step.
 */
#include "reducer/reduction/gaussian_fit.h"

#include <cmath>
#include <utility>

namespace kestrune {
namespace {

constexpr double kInvSqrt2 = 0.7071067;  // 1/sqrt(2) as the model has always used it
constexpr double kLambdaFloor = 5e-30;

// Index 0, 1 and 2 give amplitude, center and sigma, the order of the derivatives; any other index
// also gives sigma.
double& Param(GaussianParams& a, int j) {
  return j == 0 ? a.amplitude : (j == 1 ? a.center : a.sigma);
}

}  // namespace

double GaussianModel(double x, const GaussianParams& a, double* derivatives) {
  // exp(-u*u) is the Gaussian shape, so sigma must be nonzero; the derivatives follow from
  // du/dcenter = -kInvSqrt2/sigma and du/dsigma = -u/sigma.
  const double u = (x - a.center) * kInvSqrt2 / a.sigma;
  const double e = std::exp(-u * u);
  if (derivatives) {
    derivatives[0] = e;
    derivatives[1] = 2.0 * kInvSqrt2 * a.amplitude * u * e / a.sigma;
    derivatives[2] = 2.0 * a.amplitude * u * u * e / a.sigma;
  }
  return a.amplitude * e;
}

void GaussianSums(const GaussianData& data, const GaussianParams& a, double alpha[3][3],
                  double beta[3], double& chi2) {
  for (int j = 0; j < 3; ++j) {
    beta[j] = 0.0;
    for (int k = 0; k < 3; ++k) alpha[j][k] = 0.0;
  }
  chi2 = 0.0;
  for (std::size_t i = 0; i < data.count; ++i) {
    double d[3];
    const double model = GaussianModel(data.x[i], a, d);
    // The weight is 1/sigma^2 of the point, so each data.sigma[i] must be nonzero; with count zero
    // every sum stays zero.
    const double w = 1.0 / (data.sigma[i] * data.sigma[i]);
    const double dy = data.y[i] - model;
    for (int j = 0; j < 3; ++j) {
      const double wd = w * d[j];
      // Only the lower triangle is summed; the loop after the data mirrors it, as alpha is
      // symmetric.
      for (int k = 0; k <= j; ++k) alpha[j][k] += wd * d[k];
      beta[j] += dy * wd;
    }
    chi2 += dy * dy * w;
  }
  for (int j = 1; j < 3; ++j)
    for (int k = 0; k < j; ++k) alpha[k][j] = alpha[j][k];
}

void SolveGaussJordan3(double m[3][3], double rhs[3]) {
  constexpr int n = 3;
  int indexRow[n] = {0, 0, 0};
  int indexColumn[n] = {0, 0, 0};
  bool used[n] = {false, false, false};
  for (int i = 0; i < n; ++i) {
    double big = 0.0;
    int pivotRow = 0;
    int pivotColumn = 0;
    // Looks for the largest magnitude among entries whose row and column are both unused; a pivot
    // row is swapped into its column's slot, so one set of flags serves rows and columns.
    for (int j = 0; j < n; ++j) {
      if (used[j]) continue;
      for (int k = 0; k < n; ++k) {
        if (used[k]) continue;
        // ">=" so that among equal magnitudes the last one found wins.
        if (std::fabs(m[j][k]) >= big) {
          big = std::fabs(m[j][k]);
          pivotRow = j;
          pivotColumn = k;
        }
      }
    }
    used[pivotColumn] = true;
    if (pivotRow != pivotColumn) {
      for (int l = 0; l < n; ++l) std::swap(m[pivotRow][l], m[pivotColumn][l]);
      std::swap(rhs[pivotRow], rhs[pivotColumn]);
    }
    indexRow[i] = pivotRow;
    indexColumn[i] = pivotColumn;
    // A singular system must not blow up: a zero pivot counts as 1 and the
    // reciprocal is capped.
    const double pivot = m[pivotColumn][pivotColumn];
    double inverse = pivot == 0.0 ? 1.0 : 1.0 / pivot;
    if (inverse > 1e20) inverse = 1e20;
    m[pivotColumn][pivotColumn] = 1.0;
    for (int l = 0; l < n; ++l) m[pivotColumn][l] *= inverse;
    rhs[pivotColumn] *= inverse;
    // Clears the pivot column from every other row and applies the same operations to rhs, so
    // after three passes rhs holds the solution.
    for (int ll = 0; ll < n; ++ll) {
      if (ll == pivotColumn) continue;
      const double factor = m[ll][pivotColumn];
      m[ll][pivotColumn] = 0.0;
      for (int l = 0; l < n; ++l) m[ll][l] -= m[pivotColumn][l] * factor;
      rhs[ll] -= rhs[pivotColumn] * factor;
    }
  }
  // Undoes the column interchanges in reverse order so m ends as the inverse of the input; rhs
  // needs no reordering.
  for (int l = n - 1; l >= 0; --l) {
    if (indexRow[l] != indexColumn[l]) {
      for (int k = 0; k < n; ++k) std::swap(m[k][indexRow[l]], m[k][indexColumn[l]]);
    }
  }
}

void MarquardtStep(const GaussianData& data, GaussianParams& a, MarquardtState& state) {
  if (state.lambda < 0.0) {
    state.lambda = 0.001;
    GaussianSums(data, a, state.alpha, state.beta, state.chi2);
    state.previousChi2 = state.chi2;
    state.trial = a;
    return;
  }
  double m[3][3];
  double delta[3];
  for (int j = 0; j < 3; ++j) {
    for (int k = 0; k < 3; ++k) m[j][k] = state.alpha[j][k];
    // Only the diagonal is damped: lambda 0.001 turns alpha[1][1] = 50 into 50.05, close to a
    // Gauss-Newton step, while a large lambda shortens delta towards a gradient step.
    m[j][j] = state.alpha[j][j] * (1.0 + state.lambda);
    delta[j] = state.beta[j];
  }
  SolveGaussJordan3(m, delta);

  GaussianParams trial = a;
  for (int j = 0; j < 3; ++j) Param(trial, j) += delta[j];
  state.trial = trial;
  double alpha[3][3];
  double beta[3];
  double chi2;
  GaussianSums(data, trial, alpha, beta, chi2);
  // On success the sums at the trial point become the reference and lambda falls from 0.001 to
  // 0.0001; on failure lambda rises to 0.01 and the old alpha and beta stay, so the next call
  // re-solves from the same point with more damping.
  if (chi2 < state.previousChi2) {
    state.lambda *= 0.1;
    state.previousChi2 = chi2;
    state.chi2 = chi2;
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) state.alpha[j][k] = alpha[j][k];
      state.beta[j] = beta[j];
    }
    a = trial;
  } else {
    state.lambda *= 10.0;
    state.chi2 = state.previousChi2;
  }
}

FitStatus FitGaussian(const GaussianData& data, const GaussianParams& start, bool lambdaFloor,
                      GaussianParams& result, const std::atomic<bool>* abort) {
  (void)lambdaFloor;  // the floor ends every fit; the flag only documents the caller's intent
  result = start;
  MarquardtState state;
  state.lambda = -1.0;
  MarquardtStep(data, result, state);
  state.lambda = 0.001;
  double previousLambda = 0.001;
  // Every step either raises lambda, which returns at once, or divides it by ten, so from 0.001 it
  // falls below 5e-30 after about 27 accepted steps and the loop ends; result keeps the last
  // accepted parameters on every exit.
  for (;;) {
    MarquardtStep(data, result, state);
    if (state.lambda > previousLambda) return FitStatus::Converged;
    if (state.lambda < kLambdaFloor) return FitStatus::Converged;
    if (abort && abort->load(std::memory_order_relaxed)) return FitStatus::Aborted;
    previousLambda = state.lambda;
  }
}

}  // namespace kestrune
