// Kinematic structure factor F(h k l) of a structure on one cell, in nm.
#pragma once

#include <complex>
#include <vector>

#include "physics/cell_geometry.h"
#include "structure/crystal_structure.h"
#include "structure/electron_scattering.h"

namespace orlenta {

// What scatters at the atoms: their electron scattering factors with thermal motion, or unit
// point scatterers (f = 1, no displacement), which show what the symmetry alone does.
enum class Scatterers { electron, unit_point };

// The kinematic structure factor of a structure on one cell,
// F(h k l) = sum over the atoms of the cell of occ f(s) T(g) exp(2 pi i (h x + k y + l z)),
// s = 1 / (2 d) in nm^-1, T = exp(-8 pi^2 U s^2) for an isotropic site and
// exp(-2 pi^2 g^T U* g) for each symmetry image of an anisotropic one. F in nm.
// Everything that does not depend on the reflection is precomputed: the phase factors of each
// atom for indices up to the highest order, the displacement tensors of each image; a
// reflection costs no allocation.
class Structure_Factor_Model {
 public:
  std::complex<double> operator()(int h, int k, int l) const;

  // (sin(theta) / lambda)^2 = 1 / (4 d^2) of the reflection, nm^-2, from the plane spacing.
  double s_squared(int h, int k, int l) const;

  std::size_t atom_count() const { return atom_site_.size(); }

 private:
  friend Structure_Factor_Model make_structure_factor_model(const Crystal_Structure&,
                                                            const Unit_Cell&, Scatterers);
  // Sites of one element with one isotropic displacement (or none, for anisotropic sites)
  // share their f(s) T(s): it is evaluated once per reflection for each such type.
  struct Scattering_Type {
    int species = 0;
    double b_iso = 0.0;  // 8 pi^2 U, nm^2
  };
  struct Site_Term {
    int type = 0;
    double occupancy = 1.0;
    bool anisotropic = false;
    int first_atom = 0;
    int end_atom = 0;
  };
  // Up to this many types keep their weights on the stack while a reflection is summed.
  static constexpr std::size_t buffered_types = 64;

  double type_weight(const Scattering_Type& type, double s_squared) const;

  // The phase factor exp(2 pi i m x_axis) of atom j, for |m| <= max_index_.
  std::complex<double> phase(int axis, int m, std::size_t atom) const;

  Cell_Geometry geometry_;
  int max_index_ = 0;
  std::vector<Electron_Form_Factor> species_;  // empty for unit point scatterers
  std::vector<Scattering_Type> types_;
  std::vector<Site_Term> sites_;
  std::vector<int> atom_site_;
  std::vector<std::array<double, 3>> atom_fract_;
  // 2 pi^2 U* of each atom's image as 11 22 33 12 13 23 (dimensionless); zero when isotropic.
  std::vector<std::array<double, 6>> atom_beta_;
  // Per axis, (2 max_index + 1) rows of atom_count() phase factors, real and imaginary apart.
  std::array<std::vector<double>, 3> phase_re_;
  std::array<std::vector<double>, 3> phase_im_;
};

// The model of `structure` with the fractional coordinates on `cell` (nm, degrees), which may
// differ from the file's when constants were typed.
Structure_Factor_Model make_structure_factor_model(const Crystal_Structure& structure,
                                                   const Unit_Cell& cell,
                                                   Scatterers scatterers = Scatterers::electron);

// The same on the structure's own cell.
Structure_Factor_Model make_structure_factor_model(const Crystal_Structure& structure,
                                                   Scatterers scatterers = Scatterers::electron);

}  // namespace orlenta
