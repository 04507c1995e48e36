/*
 * Turns an AoV statistic into probabilities. RegularizedIncompleteBeta, evaluated with a modified
 * Lentz continued fraction, supplies both the single-frequency tail p1 and the F-test tail of
 * AovChangeProbability. AovFalseAlarmProbability raises 1 - p1 to the power Neff from
 * AovIndependentFrequencies. The wrappers map degenerate input to 1 or 0, and only the beta
 * function itself returns NaN.
 */
#include "database/core/aov_significance.h"

#include <cmath>
#include <limits>

namespace morvane {

namespace {

// Continued fraction of I_x(a, b) (modified Lentz), converging quickly for
// x < (a + 1) / (a + b + 2).
double BetaContinuedFraction(double x, double a, double b) {
  // kTiny stands in for a zero denominator so the recurrence never divides by zero. kEpsilon stops
  // the loop once a step changes the fraction by less than that relative amount, and the
  // 10000-step cap bounds it otherwise.
  constexpr double kTiny = 1e-300, kEpsilon = 1e-15;
  const double qab = a + b, qap = a + 1.0, qam = a - 1.0;
  double c = 1.0, d = 1.0 - qab * x / qap;
  if (std::fabs(d) < kTiny) d = kTiny;
  d = 1.0 / d;
  double h = d;
  for (int m = 1; m <= 10000; ++m) {
    const int m2 = 2 * m;
    // Even coefficient: m (b - m) x / ((a + 2m - 1)(a + 2m)).
    double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1.0 / d;
    h *= d * c;
    // Odd coefficient: -(a + m)(a + b + m) x / ((a + 2m)(a + 2m + 1)).
    aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1.0 / d;
    const double delta = d * c;
    h *= delta;
    if (std::fabs(delta - 1.0) < kEpsilon) break;
  }
  return h;
}

}  // namespace

double RegularizedIncompleteBeta(double x, double a, double b) {
  if (!(a > 0.0) || !(b > 0.0) || !(x >= 0.0) || !(x <= 1.0)) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0.0) return 0.0;
  if (x == 1.0) return 1.0;
  // x^a (1-x)^b / (a B(a, b)), in logarithms.
  const double front =
      std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
  // Below the switch point the fraction converges directly. Above it, the symmetry I_x(a, b) = 1 -
  // I_{1-x}(b, a) moves the evaluation to where it converges quickly: with a = 2 and b = 1 the
  // switch is at 0.6, so x = 0.8 is computed from 1 - x = 0.2.
  if (x < (a + 1.0) / (a + b + 2.0)) return front * BetaContinuedFraction(x, a, b) / a;
  return 1.0 - front * BetaContinuedFraction(1.0 - x, b, a) / b;
}

double AovSingleFrequencyProbability(double theta, int n, int npar) {
  // With no residual degrees of freedom, fewer than 2 parameters, or a θ that is not positive (or
  // is NaN), the result is 1, meaning no evidence of a signal.
  if (n <= npar || npar < 2 || !(theta > 0.0)) return 1.0;
  if (theta >= 1.0) return 0.0;
  return RegularizedIncompleteBeta(1.0 - theta, 0.5 * (n - npar), 0.5 * (npar - 1));
}

double AovIndependentFrequencies(double fmin, double fmax, double span, int npar) {
  const double count = npar * (fmax - fmin) * span;
  // Clamped to 1, so an empty or very narrow frequency range still counts as one trial.
  return count > 1.0 ? count : 1.0;
}

double AovFalseAlarmProbability(double theta, int n, int npar, double independentFrequencies) {
  const double p1 = AovSingleFrequencyProbability(theta, n, npar);
  if (p1 >= 1.0) return 1.0;
  const double neff = independentFrequencies > 1.0 ? independentFrequencies : 1.0;
  // log1p and expm1 keep precision for tiny p1: p1 = 1e-12 with Neff = 1000 gives about 1e-9,
  // which 1 - pow(1 - p1, Neff) would lose to rounding.
  return -std::expm1(neff * std::log1p(-p1));
}

double AovStatisticAboutWeightedMean(double theta, double meanFraction) {
  // A meanFraction of 1 or more (or NaN) leaves nothing to explain, so the result is 0. Example: θ
  // = 0.6 with meanFraction 0.2 gives 0.4 / 0.8 = 0.5.
  if (!(meanFraction < 1.0)) return 0.0;
  if (!(meanFraction > 0.0)) return theta;
  return (theta - meanFraction) / (1.0 - meanFraction);
}

double AovChangeProbability(double theta, double loss, int n, int npar, int changed) {
  if (n <= npar || changed < 1 || !(loss > 0.0)) return 1.0;
  // A θ of 1 or more (or NaN) leaves no residual variance, so any loss counts as significant and
  // the result is 0.
  if (!(theta < 1.0)) return 0.0;
  // F = (loss / changed) / ((1 - θ) / d2); P(F' >= F) = I_{d2 / (d2 + changed F)}(d2 / 2, changed / 2).
  const double d2 = n - npar;
  const double f = (loss / changed) / ((1.0 - theta) / d2);
  return RegularizedIncompleteBeta(d2 / (d2 + changed * f), 0.5 * d2, 0.5 * changed);
}

}  // namespace morvane
