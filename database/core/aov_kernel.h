// Inner loop of the AoV statistic for several trial frequencies at once.
// Arrays are lane-interleaved: element (point i, lane l) is at i * lanes + l,
// each lane being one frequency. Every lane performs exactly the arithmetic
// of a single-frequency evaluation, so the result of a frequency does not
// depend on which block or lane it was computed in.
#pragma once

namespace morvane::detail {

inline constexpr int kAovLanes = 8;

// Work arrays of n * lanes doubles each.
struct AovWork {
  double* phr;  // φ, real and imaginary parts
  double* phi;
  double* znr;  // zⁿ
  double* zni;
};

// θ for kAovLanes frequencies: z = exp(i ω s), cf = r zⁿʰ per point and lane.
void AovStatisticBlock(int n, int npar, const double* w, const double* zr, const double* zi, const double* cfr,
                       const double* cfi, AovWork work, double total, double* theta);

// The same for one frequency (lanes = 1).
void AovStatisticSingle(int n, int npar, const double* w, const double* zr, const double* zi, const double* cfr,
                        const double* cfi, AovWork work, double total, double* theta);

}  // namespace morvane::detail
