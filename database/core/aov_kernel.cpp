#include "database/core/aov_kernel.h"

#include <cmath>

namespace morvane::detail {

namespace {

// One round j >= 1 of the recurrence for all points: the new φ and zⁿ, and
// the sums ⟨zφ, φ⟩ (A), ⟨zⁿ conj φ, φ⟩ (B), Σ w |φ|² (N) and ⟨cf, φ⟩ (C).
// The last round needs no α, so it skips A and B.
template <int L, bool kNeedAlpha>
inline __attribute__((always_inline)) void Round(int n, const double* __restrict w, const double* __restrict zr,
                                                 const double* __restrict zi, const double* __restrict cfr,
                                                 const double* __restrict cfi, double* __restrict phr,
                                                 double* __restrict phi, double* __restrict znr,
                                                 double* __restrict zni, const double* ar, const double* ai,
                                                 double* Ar, double* Ai, double* Br, double* Bi, double* N,
                                                 double* Cr, double* Ci) {
  for (int i = 0; i < n; ++i) {
    const double wi = w[i];
    for (int l = 0; l < L; ++l) {
      const int x = i * L + l;
      const double pr = phr[x], pi = phi[x];
      const double zR = zr[x], zI = zi[x];
      const double nr = znr[x], ni = zni[x];
      // φ = z φprev − α zⁿ conj(φprev), with zⁿ of the previous round.
      const double t1r = zR * pr - zI * pi, t1i = zR * pi + zI * pr;
      const double t2r = nr * pr + ni * pi, t2i = ni * pr - nr * pi;
      const double fr = t1r - (ar[l] * t2r - ai[l] * t2i);
      const double fi = t1i - (ar[l] * t2i + ai[l] * t2r);
      const double nnr = nr * zR - ni * zI, nni = nr * zI + ni * zR;
      phr[x] = fr;
      phi[x] = fi;
      znr[x] = nnr;
      zni[x] = nni;
      const double wp = wi * (fr * fr + fi * fi);
      N[l] += wp;
      if constexpr (kNeedAlpha) {
        Ar[l] += wp * zR;
        Ai[l] += wp * zI;
        const double sr = fr * fr - fi * fi, si = -2.0 * fr * fi;  // conj(φ²)
        Br[l] += wi * (nnr * sr - nni * si);
        Bi[l] += wi * (nnr * si + nni * sr);
      }
      Cr[l] += wi * (cfr[x] * fr + cfi[x] * fi);
      Ci[l] += wi * (cfi[x] * fr - cfr[x] * fi);
    }
  }
}

template <int L>
inline __attribute__((always_inline)) void Body(int n, int npar, const double* __restrict w,
                                                const double* __restrict zr, const double* __restrict zi,
                                                const double* __restrict cfr, const double* __restrict cfi,
                                                AovWork work, double total, double* theta) {
  double ar[L], ai[L], sum[L];
  double Ar[L] = {}, Ai[L] = {}, Br[L] = {}, Bi[L] = {}, N[L] = {}, Cr[L] = {}, Ci[L] = {};

  // Round 0: φ = 1 and zⁿ = 1, so the sums reduce to Σ w z, Σ w, Σ w, Σ w cf.
  for (int i = 0; i < n; ++i) {
    const double wi = w[i];
    for (int l = 0; l < L; ++l) {
      const int x = i * L + l;
      work.phr[x] = 1.0;
      work.phi[x] = 0.0;
      work.znr[x] = 1.0;
      work.zni[x] = 0.0;
      N[l] += wi;
      Ar[l] += wi * zr[x];
      Ai[l] += wi * zi[x];
      Cr[l] += wi * cfr[x];
      Ci[l] += wi * cfi[x];
    }
  }
  for (int l = 0; l < L; ++l) Br[l] = N[l];

  for (int j = 0;; ++j) {
    for (int l = 0; l < L; ++l) {
      // α = A / B (complex division); c = C / √N; sum += |c|².
      const double den = Br[l] * Br[l] + Bi[l] * Bi[l];
      ar[l] = (Ar[l] * Br[l] + Ai[l] * Bi[l]) / den;
      ai[l] = (Ai[l] * Br[l] - Ar[l] * Bi[l]) / den;
      const double norm = std::sqrt(N[l]);
      const double cr = Cr[l] / norm, ci = Ci[l] / norm;
      sum[l] = (j == 0 ? 0.0 : sum[l]) + (cr * cr + ci * ci);
      Ar[l] = Ai[l] = Br[l] = Bi[l] = N[l] = Cr[l] = Ci[l] = 0.0;
    }
    if (j + 1 >= npar) break;
    if (j + 2 < npar)
      Round<L, true>(n, w, zr, zi, cfr, cfi, work.phr, work.phi, work.znr, work.zni, ar, ai, Ar, Ai, Br, Bi, N,
                     Cr, Ci);
    else
      Round<L, false>(n, w, zr, zi, cfr, cfi, work.phr, work.phi, work.znr, work.zni, ar, ai, Ar, Ai, Br, Bi, N,
                      Cr, Ci);
  }
  for (int l = 0; l < L; ++l) theta[l] = sum[l] / total;
}

}  // namespace

__attribute__((target_clones("avx512f", "avx2", "default"))) void AovStatisticBlock(
    int n, int npar, const double* w, const double* zr, const double* zi, const double* cfr, const double* cfi,
    AovWork work, double total, double* theta) {
  Body<kAovLanes>(n, npar, w, zr, zi, cfr, cfi, work, total, theta);
}

void AovStatisticSingle(int n, int npar, const double* w, const double* zr, const double* zi, const double* cfr,
                        const double* cfi, AovWork work, double total, double* theta) {
  Body<1>(n, npar, w, zr, zi, cfr, cfi, work, total, theta);
}

}  // namespace morvane::detail
