// Golub-Reinsch singular value decomposition of a small dense matrix and the
// least-squares back-substitution built on it.
#pragma once

#include <vector>

namespace kestrune {

// Decomposes the rows x cols matrix `a` (row-major, rows >= cols) as
// a = U diag(w) V^T. On return `a` holds U (rows x cols), `w` the cols
// singular values (not sorted) and `v` the cols x cols matrix V (row-major).
// Householder bidiagonalisation followed by implicit QR with at most 30
// iterations per singular value; returns false when one does not converge
// (the outputs are then unusable).
bool SingularValueDecomposition(std::vector<double>& a, int rows, int cols,
                                std::vector<double>& w, std::vector<double>& v);

// x = V diag(1/w) U^T b, where a singular value of exactly 0 contributes
// nothing (the minimum-norm solution of a singular system).
std::vector<double> SvdBackSubstitute(const std::vector<double>& u, const std::vector<double>& w,
                                      const std::vector<double>& v, int rows, int cols,
                                      const std::vector<double>& b);

}  // namespace kestrune
