// Structure matrix of one incidence (nm^-2) and its Bloch waves from an eigensolver.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace orlenta {

// The structure matrix of one incidence on n beams, the direct beam first: A_gg = K^2 -
// |k + g|^2 (that is 2 K s_g) plus the diagonal of the potential, A_gh the Fourier coefficient
// U_{g-h} of the (optical) potential, all in nm^-2, together with k_n + g_n of each beam
// (nm^-1, n the foil normal). The amplitudes then obey d psi_g / dz = i pi / (k_n + g_n)
// sum_h A_gh psi_h.
struct Structure_Matrix {
  std::size_t size = 0;
  std::vector<std::complex<double>> a;  // column-major, size x size
  std::vector<double> normal_wavenumber;
  // True when A is Hermitian (no absorption): the eigenvectors are then orthonormal.
  bool hermitian = true;
};

// The Bloch waves of one incidence: the eigenvalues and eigenvectors of the symmetrised matrix
// (k_n + g_n)^-1/2 A (k_n + g_n)^-1/2 and the excitation of each wave by a unit incident beam.
// The intensity of a beam is the fraction of the incident current it carries along the normal,
// so the intensities of a lossless crystal sum to 1.
class Bloch_Waves {
 public:
  std::size_t size() const { return excitation_.size(); }

  // Adds weight |psi_g(t)|^2 of every beam at thickness t (nm) to out (one entry a beam).
  // Const and without shared scratch: threads may evaluate one solution at once.
  void add_intensities(double thickness_nm, double weight, std::vector<double>& out) const;

 private:
  friend Bloch_Waves solve_structure_matrix(const Structure_Matrix&);
  std::vector<std::complex<double>> vectors_;     // column-major, size x size
  std::vector<std::complex<double>> rates_;       // i pi lambda_j, nm^-1
  std::vector<std::complex<double>> excitation_;  // alpha_j
};

// The Bloch waves of `matrix`: a Hermitian matrix by the self-adjoint eigensolver, an
// absorbing one by the general complex eigensolver.
Bloch_Waves solve_structure_matrix(const Structure_Matrix& matrix);

}  // namespace orlenta
