// How likely pure noise is to reach a periodogram peak: the false-alarm
// probability (FAP) of the AoV search's best statistic.
//
// At one trial frequency the multiharmonic AoV statistic of n points fitted
// with npar = 2 nh + 1 parameters has, for white Gaussian noise, the F form
//
//     F = (θ / (npar - 1)) / ((1 - θ) / (n - npar))
//
// with npar - 1 and n - npar degrees of freedom (Schwarzenberg-Czerny 1996),
// θ being the fraction of the variance about the weighted mean that the
// harmonic fit explains. The chance that one frequency reaches θ or more is
//
//     p1 = P(F' >= F) = I_{1-θ}((n - npar) / 2, (npar - 1) / 2),
//
// I the regularized incomplete beta function. A periodogram tries many
// frequencies, of which Neff behave as independent trials, so the chance
// that the highest of them reaches θ is
//
//     FAP = 1 - (1 - p1)^Neff,   Neff = npar × (fmax - fmin) × (time span).
//
// (fmax - fmin) × span is the number of frequencies a single sinusoid
// resolves. The nh-harmonic statistic decorrelates faster: its highest
// harmonic moves nh times as fast as the trial frequency, and with
// irregular sampling even a single sinusoid's periodogram holds about two
// independent values per resolution element. Simulated pure noise with the
// demo's sampling (20 to 100 points over 10 to 30 nights, nh = 1 to 3,
// minimum periods 0.1 and 0.5 d) needed 2.5 to 7 times (fmax - fmin) × span,
// growing with nh; npar times covers it, so the FAP errs on the safe side.
#pragma once

namespace morvane {

// The regularized incomplete beta function I_x(a, b) for a, b > 0 and
// 0 <= x <= 1 (continued fraction, relative accuracy about 1e-14). NaN for
// arguments outside those ranges.
double RegularizedIncompleteBeta(double x, double a, double b);

// p1 above: the probability that pure noise reaches `theta` at one given
// frequency. 1 when the fit has no residual degrees of freedom (n <= npar)
// or theta <= 0; 0 for theta >= 1.
double AovSingleFrequencyProbability(double theta, int n, int npar);

// Neff above: npar × (fmax - fmin) × span, at least 1.
double AovIndependentFrequencies(double fmin, double fmax, double span, int npar);

// FAP = 1 - (1 - p1)^Neff, computed without loss for tiny p1.
double AovFalseAlarmProbability(double theta, int n, int npar, double independentFrequencies);

// The statistic about the weighted mean from the search's θ: the search
// measures variance about the unweighted mean, so its θ also counts the
// share `meanFraction` = (Σ w r)² / (Σ w · Σ w r²) that the constant term
// alone explains; θ' = (θ - meanFraction) / (1 - meanFraction).
double AovStatisticAboutWeightedMean(double theta, double meanFraction);

// The probability that a model explaining `theta` would lose at least
// `loss` of the variance by chance when `changed` of its parameters are
// replaced (F test with `changed` and n - npar degrees of freedom). Used to
// tell whether a peak's harmonic explains the light curve as well as the
// peak itself.
double AovChangeProbability(double theta, double loss, int n, int npar, int changed);

}  // namespace morvane
