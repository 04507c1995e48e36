// One-dimensional Gaussian fitting by Levenberg-Marquardt with a Gauss-Jordan
// solver. Used for the frame's noise level (histogram of the filtered image)
// and for the width and centre of every star (profile cuts). Everything is
// double precision; one fit at a time, each fit starts from a fresh state.
#pragma once

#include <atomic>
#include <cstddef>

namespace kestrune {

// Model parameters: y = amplitude * exp(-((x - center)^2 / (2 sigma^2))).
struct GaussianParams {
  double amplitude = 0.0;
  double center = 0.0;
  double sigma = 1.0;  // standard deviation; FWHM = 2.35482 * sigma
};

// The data of one fit: `count` points x[i], y[i] with uncertainties sigma[i].
// The arrays are borrowed for the duration of the call.
struct GaussianData {
  const double* x = nullptr;
  const double* y = nullptr;
  const double* sigma = nullptr;
  std::size_t count = 0;
};

// Value of the model at x; when `derivatives` is not null it receives
// dy/dA, dy/dx0, dy/ds.
double GaussianModel(double x, const GaussianParams& a, double* derivatives = nullptr);

// Fitter state between Marquardt steps.
struct MarquardtState {
  double lambda = -1.0;      // damping factor; < 0 asks MarquardtStep to initialise
  double alpha[3][3] = {};   // curvature matrix at the current parameters
  double beta[3] = {};       // gradient vector at the current parameters
  double chi2 = 0.0;         // chi^2 of the last step (the previous one after a rejection)
  double previousChi2 = 0.0; // chi^2 of the last accepted parameters
  GaussianParams trial;      // parameters tried by the last step
};

// Computes alpha, beta and chi^2 of `data` at `a`.
void GaussianSums(const GaussianData& data, const GaussianParams& a, double alpha[3][3],
                  double beta[3], double& chi2);

// Solves the 3x3 system m * x = rhs in place by Gauss-Jordan elimination with
// full pivoting: `rhs` receives the solution, `m` is destroyed. Never fails:
// a zero pivot is taken with the reciprocal 1.0 and reciprocals are capped at
// 1e20, so a singular system still gives a finite answer.
void SolveGaussJordan3(double m[3][3], double rhs[3]);

// One Levenberg-Marquardt iteration on `a`. With state.lambda < 0 it
// initialises (lambda = 0.001, sums at `a`) and leaves `a` unchanged.
// Otherwise it solves the damped system, tries a + delta and accepts it when
// chi^2 falls (lambda /= 10) or rejects it (lambda *= 10, `a` unchanged).
void MarquardtStep(const GaussianData& data, GaussianParams& a, MarquardtState& state);

enum class FitStatus {
  Converged,  // stopped at the first rejected step (or lambda below 5e-30)
  Aborted,    // the abort flag was set during the fit
};

// Fits the model to `data` from `start`. The loop stops at the first rejected
// step; with `lambdaFloor` it also stops once lambda falls below 5e-30 (the
// same floor ends a fit without it, as a safety net). `abort` is polled after
// every step (may be null). `result` receives the parameters of the last
// accepted step (== start when the first step is rejected), also on abort.
FitStatus FitGaussian(const GaussianData& data, const GaussianParams& start, bool lambdaFloor,
                      GaussianParams& result, const std::atomic<bool>* abort = nullptr);

}  // namespace kestrune
