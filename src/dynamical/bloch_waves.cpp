/*
 * Turns a structure matrix into Bloch waves by an eigendecomposition, then sums those waves at a
 * given thickness into beam intensities. The costly solve runs once per incidence; a thickness
 * then takes only one exponential per wave and one matrix-vector product. Row 0 is the direct beam
 * throughout, where the unit incident wave enters.
 */
#include "dynamical/bloch_waves.h"

#include <Eigen/Dense>
#include <cmath>
#include <numbers>

namespace orlenta {

namespace {

using Complex = std::complex<double>;
using Matrix = Eigen::MatrixXcd;
using Vector = Eigen::VectorXcd;

}  // namespace

Bloch_Waves solve_structure_matrix(const Structure_Matrix& matrix) {
  const auto n = static_cast<Eigen::Index>(matrix.size);
  Matrix b(n, n);
  for (Eigen::Index j = 0; j < n; ++j) {
    for (Eigen::Index i = 0; i < n; ++i) {
      // Dividing by the root of both wavenumbers, instead of each row by its own, keeps a
      // Hermitian A Hermitian. A negative product would give NaN.
      const double scale = std::sqrt(matrix.normal_wavenumber[static_cast<std::size_t>(i)] *
                                     matrix.normal_wavenumber[static_cast<std::size_t>(j)]);
      b(i, j) = matrix.a[static_cast<std::size_t>(j * n + i)] / scale;
    }
  }

  Matrix vectors;
  Vector values;
  Vector excitation;
  // With tolerance 0 a single nonzero imaginary part selects a complex solver, so b.real() below
  // drops nothing.
  const bool real = matrix.hermitian && b.imag().isZero(0);
  if (real) {
    // A real symmetric matrix (a centrosymmetric crystal with its origin on the centre) has
    // real eigenvectors, found four times faster.
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(b.real());
    vectors = solver.eigenvectors().cast<Complex>();
    values = solver.eigenvalues().cast<Complex>();
    excitation = vectors.row(0).adjoint();
  } else if (matrix.hermitian) {
    const Eigen::SelfAdjointEigenSolver<Matrix> solver(b);
    vectors = solver.eigenvectors();
    values = solver.eigenvalues().cast<Complex>();
    // The inverse of a unitary matrix is its adjoint: alpha_j = conj(C_0j).
    excitation = vectors.row(0).adjoint();
  } else {
    const Eigen::ComplexEigenSolver<Matrix> solver(b);
    vectors = solver.eigenvectors();
    values = solver.eigenvalues();
    // These eigenvectors need not be orthogonal, so the adjoint is no inverse here. Solving C
    // alpha = e_0 makes the waves add up to 1 in the direct beam and 0 in the others at thickness
    // 0.
    excitation = vectors.partialPivLu().solve(Vector::Unit(n, 0));
  }

  Bloch_Waves waves;
  const auto size = static_cast<std::size_t>(n);
  waves.vectors_.assign(vectors.data(), vectors.data() + size * size);
  waves.rates_.resize(size);
  waves.excitation_.assign(excitation.data(), excitation.data() + size);
  for (std::size_t j = 0; j < size; ++j) {
    waves.rates_[j] = Complex(0, std::numbers::pi) * values(static_cast<Eigen::Index>(j));
  }
  return waves;
}

void Bloch_Waves::add_intensities(double thickness_nm, double weight,
                                  std::vector<double>& out) const {
  const std::size_t n = size();
  const auto m = static_cast<Eigen::Index>(n);
  Vector phased(m);
  for (std::size_t j = 0; j < n; ++j) {
    phased(static_cast<Eigen::Index>(j)) = excitation_[j] * std::exp(rates_[j] * thickness_nm);
  }
  const Eigen::Map<const Matrix> vectors(vectors_.data(), m, m);
  const Vector amplitudes = vectors * phased;
  for (std::size_t g = 0; g < n; ++g) {
    // Adds to what is there, so that weighted calls can accumulate; out must already hold size()
    // entries.
    out[g] += weight * std::norm(amplitudes(static_cast<Eigen::Index>(g)));
  }
}

}  // namespace orlenta
