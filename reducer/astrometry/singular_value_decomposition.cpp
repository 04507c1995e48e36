/*
 * Decomposes a small dense row-major matrix in place as U·diag(w)·V^T in three stages sharing the
 * scratch rv1 and anorm. Householder reflections bring it to bidiagonal form, with w on the
 * diagonal and rv1 on the superdiagonal. The stored reflections are then accumulated into V and
 * into U, which overwrites a. Implicit shifted QR sweeps then drive each superdiagonal element to
 * zero, from the last singular value down. SvdBackSubstitute uses the three factors to solve a
 * least-squares system.
 */
#include "reducer/astrometry/singular_value_decomposition.h"

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {
// Sweeps allowed per singular value before failure is reported.
constexpr int kMaxIterations = 30;
}

bool SingularValueDecomposition(std::vector<double>& a, int rows, int cols,
                                std::vector<double>& w, std::vector<double>& v) {
  const int m = rows, n = cols;
  // Both accessors use stride cols, so a must hold rows·cols values and v cols·cols.
  auto A = [&](int i, int j) -> double& { return a[static_cast<size_t>(i * n + j)]; };
  auto V = [&](int i, int j) -> double& { return v[static_cast<size_t>(i * n + j)]; };
  w.assign(static_cast<size_t>(n), 0.0);
  v.assign(static_cast<size_t>(n * n), 0.0);
  std::vector<double> rv1(static_cast<size_t>(n), 0.0);
  double g = 0.0, scale = 0.0, anorm = 0.0, s = 0.0, f = 0.0, h = 0.0;
  int l = 0;

  // Householder reduction to bidiagonal form.
  for (int i = 0; i < n; ++i) {
    l = i + 1;
    // Receives the superdiagonal element g left by the previous row reflection; 0 for the first
    // column.
    rv1[static_cast<size_t>(i)] = scale * g;
    g = s = scale = 0.0;
    if (i < m) {
      // Dividing by the sum of absolute values keeps the sum of squares from overflowing or
      // underflowing; the scale is multiplied back after the reflection.
      for (int k = i; k < m; ++k) scale += std::fabs(A(k, i));
      if (scale != 0.0) {
        for (int k = i; k < m; ++k) {
          A(k, i) /= scale;
          s += A(k, i) * A(k, i);
        }
        f = A(i, i);
        // The sign opposite to f avoids cancellation in f − g, the first element of the
        // Householder vector.
        g = -std::copysign(std::sqrt(s), f);
        h = f * g - s;
        A(i, i) = f - g;
        for (int j = l; j < n; ++j) {
          s = 0.0;
          for (int k = i; k < m; ++k) s += A(k, i) * A(k, j);
          f = s / h;
          for (int k = i; k < m; ++k) A(k, j) += f * A(k, i);
        }
        for (int k = i; k < m; ++k) A(k, i) *= scale;
      }
    }
    w[static_cast<size_t>(i)] = scale * g;
    g = s = scale = 0.0;
    // The row reflection zeroes the row right of the superdiagonal; the last column has none.
    if (i < m && i != n - 1) {
      for (int k = l; k < n; ++k) scale += std::fabs(A(i, k));
      if (scale != 0.0) {
        for (int k = l; k < n; ++k) {
          A(i, k) /= scale;
          s += A(i, k) * A(i, k);
        }
        f = A(i, l);
        g = -std::copysign(std::sqrt(s), f);
        h = f * g - s;
        A(i, l) = f - g;
        for (int k = l; k < n; ++k) rv1[static_cast<size_t>(k)] = A(i, k) / h;
        for (int j = l; j < m; ++j) {
          s = 0.0;
          for (int k = l; k < n; ++k) s += A(j, k) * A(i, k);
          for (int k = l; k < n; ++k) A(j, k) += s * rv1[static_cast<size_t>(k)];
        }
        for (int k = l; k < n; ++k) A(i, k) *= scale;
      }
    }
    // anorm is the largest |diagonal| + |superdiagonal|; later a value x counts as zero when anorm
    // + |x| == anorm in floating point.
    anorm = std::max(anorm, std::fabs(w[static_cast<size_t>(i)]) + std::fabs(rv1[static_cast<size_t>(i)]));
  }

  // Right-hand transformations.
  for (int i = n - 1; i >= 0; --i) {
    if (i < n - 1) {
      if (g != 0.0) {
        // Dividing by A(i,l) and by g separately keeps their product from underflowing.
        for (int j = l; j < n; ++j) V(j, i) = (A(i, j) / A(i, l)) / g;
        for (int j = l; j < n; ++j) {
          s = 0.0;
          for (int k = l; k < n; ++k) s += A(i, k) * V(k, j);
          for (int k = l; k < n; ++k) V(k, j) += s * V(k, i);
        }
      }
      // l still holds i+1 from the previous pass, so the row and column of V beyond the diagonal
      // are cleared.
      for (int j = l; j < n; ++j) V(i, j) = V(j, i) = 0.0;
    }
    V(i, i) = 1.0;
    g = rv1[static_cast<size_t>(i)];
    l = i;
  }

  // Left-hand transformations.
  for (int i = std::min(m, n) - 1; i >= 0; --i) {
    l = i + 1;
    g = w[static_cast<size_t>(i)];
    for (int j = l; j < n; ++j) A(i, j) = 0.0;
    if (g != 0.0) {
      g = 1.0 / g;
      for (int j = l; j < n; ++j) {
        s = 0.0;
        for (int k = l; k < m; ++k) s += A(k, i) * A(k, j);
        f = (s / A(i, i)) * g;
        for (int k = i; k < m; ++k) A(k, j) += f * A(k, i);
      }
      for (int j = i; j < m; ++j) A(j, i) *= g;
    } else {
      for (int j = i; j < m; ++j) A(j, i) = 0.0;
    }
    // Adding 1 on the diagonal turns the stored Householder vector into the accumulated column of
    // U.
    A(i, i) += 1.0;
  }

  // Diagonalisation of the bidiagonal form by implicit QR steps.
  for (int k = n - 1; k >= 0; --k) {
    for (int its = 1; its <= kMaxIterations; ++its) {
      bool cancel = true;
      int nm = 0;
      // Looks down from k for a negligible rv1[l], which splits the matrix, or a negligible
      // w[l-1]; rv1[0] is 0, so the scan always stops by l == 0.
      for (l = k; l >= 0; --l) {
        nm = l - 1;
        if (l == 0 || std::fabs(rv1[static_cast<size_t>(l)]) + anorm == anorm) {
          cancel = false;
          break;
        }
        if (std::fabs(w[static_cast<size_t>(nm)]) + anorm == anorm) break;
      }
      // A negligible w[nm] lets Givens rotations cancel rv1[l..k] one by one, mixing columns nm
      // and i of U.
      if (cancel) {
        double c = 0.0;
        s = 1.0;
        for (int i = l; i <= k; ++i) {
          f = s * rv1[static_cast<size_t>(i)];
          rv1[static_cast<size_t>(i)] = c * rv1[static_cast<size_t>(i)];
          if (std::fabs(f) + anorm == anorm) break;
          g = w[static_cast<size_t>(i)];
          h = std::hypot(f, g);
          w[static_cast<size_t>(i)] = h;
          h = 1.0 / h;
          c = g * h;
          s = -f * h;
          for (int j = 0; j < m; ++j) {
            const double y = A(j, nm), z = A(j, i);
            A(j, nm) = y * c + z * s;
            A(j, i) = z * c - y * s;
          }
        }
      }
      double z = w[static_cast<size_t>(k)];
      // rv1[k] is negligible, so w[k] is final; a negative value is made positive by negating
      // column k of V, which keeps the product U·diag(w)·V^T.
      if (l == k) {
        if (z < 0.0) {
          w[static_cast<size_t>(k)] = -z;
          for (int j = 0; j < n; ++j) V(j, k) = -V(j, k);
        }
        break;
      }
      // Failing on the last sweep leaves a, w and v half transformed.
      if (its == kMaxIterations) return false;
      double x = w[static_cast<size_t>(l)];
      nm = k - 1;
      double y = w[static_cast<size_t>(nm)];
      g = rv1[static_cast<size_t>(nm)];
      h = rv1[static_cast<size_t>(k)];
      // The shift comes from the trailing 2x2 block of the bidiagonal matrix and sets the first
      // rotation of the sweep.
      f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
      g = std::hypot(f, 1.0);
      f = ((x - z) * (x + z) + h * ((y / (f + std::copysign(g, f))) - h)) / x;
      double c = 1.0;
      s = 1.0;
      // Chases the bulge down the bidiagonal with rotations applied in turn to V on the right and
      // U on the left.
      for (int j = l; j <= nm; ++j) {
        const int i = j + 1;
        g = rv1[static_cast<size_t>(i)];
        y = w[static_cast<size_t>(i)];
        h = s * g;
        g = c * g;
        z = std::hypot(f, h);
        rv1[static_cast<size_t>(j)] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        for (int jj = 0; jj < n; ++jj) {
          x = V(jj, j);
          z = V(jj, i);
          V(jj, j) = x * c + z * s;
          V(jj, i) = z * c - x * s;
        }
        z = std::hypot(f, h);
        w[static_cast<size_t>(j)] = z;
        // When z is 0 the rotation is arbitrary and c, s keep their previous values.
        if (z != 0.0) {
          z = 1.0 / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        for (int jj = 0; jj < m; ++jj) {
          y = A(jj, j);
          z = A(jj, i);
          A(jj, j) = y * c + z * s;
          A(jj, i) = z * c - y * s;
        }
      }
      // After the sweep rv1[l] is zero, rv1[k] the new superdiagonal element and w[k] the new
      // diagonal.
      rv1[static_cast<size_t>(l)] = 0.0;
      rv1[static_cast<size_t>(k)] = f;
      w[static_cast<size_t>(k)] = x;
    }
  }
  return true;
}

// Forms U^T·b, divides by each w and maps back through V; u is laid out as
// SingularValueDecomposition leaves a. With w = (2, 0) and U^T·b = (4, 7), tmp = (2, 0), so the
// second column of V adds nothing; a tiny but nonzero w is still divided by in full.
std::vector<double> SvdBackSubstitute(const std::vector<double>& u, const std::vector<double>& w,
                                      const std::vector<double>& v, int rows, int cols,
                                      const std::vector<double>& b) {
  std::vector<double> tmp(static_cast<size_t>(cols), 0.0), x(static_cast<size_t>(cols), 0.0);
  for (int j = 0; j < cols; ++j) {
    if (w[static_cast<size_t>(j)] == 0.0) continue;  // a zero singular value adds nothing
    double s = 0.0;
    for (int i = 0; i < rows; ++i) s += u[static_cast<size_t>(i * cols + j)] * b[static_cast<size_t>(i)];
    tmp[static_cast<size_t>(j)] = s / w[static_cast<size_t>(j)];
  }
  for (int j = 0; j < cols; ++j) {
    double s = 0.0;
    for (int k = 0; k < cols; ++k) s += v[static_cast<size_t>(j * cols + k)] * tmp[static_cast<size_t>(k)];
    x[static_cast<size_t>(j)] = s;
  }
  return x;
}

}  // namespace kestrune
