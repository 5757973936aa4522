/*
 * Computes structure factors as a sum over the atoms of the cell, with the costly parts prepared
 * in advance. Building the model groups the atoms by site, merges equal pairs of species and
 * isotropic B into shared types, turns anisotropic displacements to each atom's orientation and
 * tabulates the phase factors per axis. An evaluation then multiplies three table entries per atom
 * and applies the weight once per site. The per-atom arrays share one index, and each site owns a
 * contiguous range of it; the phase tables depend on that same order.
 */
#include "structure/structure_factor.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>

#include "crystal/crystal_catalogue.h"
#include "physics/plane_spacing.h"

namespace orlenta {
namespace {

constexpr double two_pi = 2 * std::numbers::pi;
constexpr double two_pi_squared = 2 * std::numbers::pi * std::numbers::pi;
constexpr double eight_pi_squared = 8 * std::numbers::pi * std::numbers::pi;

// The voltage of the geometry below, kV: any would do.
constexpr double any_voltage_kv = 100;

// The cell's geometry along [0 0 1]; only the reciprocal vectors and the wavelength that scales
// them are used, so the voltage is any.
Cell_Geometry geometry_of(const Unit_Cell& cell) {
  return make_cell_geometry(cell, {0, 0, 1}, any_voltage_kv);
}

using Matrix = std::array<std::array<double, 3>, 3>;

// 2 pi^2 U* = 2 pi^2 N U N (N = diag(a*, b*, c*)) of a site, turned by the rotation R of the
// operation that made the image: U*' = R U* R^T.
std::array<double, 6> image_beta(const Displacement& d, const std::array<double, 3>& reciprocal,
                                 const Symmetry_Operation& op) {
  const auto& u = d.u_aniso;
  // The six values are stored as 11, 22, 33, 12, 13, 23; the matrix is symmetric.
  const Matrix u_cif{{{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}}};
  Matrix u_star{};
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      u_star[i][j] = reciprocal[i] * reciprocal[j] * u_cif[i][j];
    }
  }
  Matrix turned{};
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      double sum = 0;
      for (std::size_t p = 0; p < 3; ++p) {
        for (std::size_t q = 0; q < 3; ++q) {
          sum += op.rotation[i][p] * u_star[p][q] * op.rotation[j][q];
        }
      }
      // The rotation enters twice, and each time its integers carry the symmetry denominator. The
      // translation plays no part, since moving an atom does not turn its ellipsoid.
      turned[i][j] = sum / (symmetry_denominator * symmetry_denominator);
    }
  }
  // Same order as the input: the three diagonal terms, then 12, 13 and 23, as the exponent in
  // operator() expects.
  return {two_pi_squared * turned[0][0], two_pi_squared * turned[1][1],
          two_pi_squared * turned[2][2], two_pi_squared * turned[0][1],
          two_pi_squared * turned[0][2], two_pi_squared * turned[1][2]};
}

}  // namespace

// The cell is a separate argument so that a structure can be evaluated on another cell: spacings
// and reciprocal lengths follow `cell`, while the fractional coordinates, and with them the
// phases, stay.
Structure_Factor_Model make_structure_factor_model(const Crystal_Structure& structure,
                                                   const Unit_Cell& cell, Scatterers scatterers) {
  Structure_Factor_Model model;
  model.geometry_ = geometry_of(cell);
  model.max_index_ = static_cast<int>(max_order);
  const Cell_Geometry& g = model.geometry_;
  // The geometry holds these lengths multiplied by the wavelength; dividing gives plain reciprocal
  // lengths, to match displacements in squared lengths.
  const std::array<double, 3> reciprocal{g.a_star / g.wavelength, g.b_star / g.wavelength,
                                         g.c_star / g.wavelength};
  const std::vector<Symmetry_Operation> ops = structure.space_group.operations();
  const bool electron = scatterers == Scatterers::electron;

  // The atoms of each site, in cell order: one pass over the cell, not one per site.
  std::vector<std::vector<const Cell_Atom*>> atoms_of_site(structure.sites.size());
  for (const Cell_Atom& atom : structure.atoms) {
    const auto site = static_cast<std::size_t>(atom.site);
    // An atom whose site number is out of range is left out; a negative one becomes a huge
    // unsigned value and fails the same test.
    if (site < atoms_of_site.size()) {
      atoms_of_site[site].push_back(&atom);
    }
  }
  model.atom_site_.reserve(structure.atoms.size());
  model.atom_fract_.reserve(structure.atoms.size());
  model.atom_beta_.reserve(structure.atoms.size());

  std::vector<int> species_numbers;
  std::map<std::pair<int, double>, int> type_of;  // (species, B) -> index into types_
  for (std::size_t s = 0; s < structure.sites.size(); ++s) {
    const Structure_Site& site = structure.sites[s];
    Structure_Factor_Model::Site_Term term;
    // For other scatterers no species is stored, and operator() takes the empty list as the sign
    // to give each atom weight 1, without occupancy or isotropic damping.
    if (electron) {
      // Sites of the same element share one form factor; its position in species_numbers is also
      // its position in species_, so the two must grow together.
      const auto known = std::ranges::find(species_numbers, site.atomic_number);
      const auto species = static_cast<int>(known - species_numbers.begin());
      if (known == species_numbers.end()) {
        const std::optional<Electron_Form_Factor> factor = electron_form_factor(site.atomic_number);
        species_numbers.push_back(site.atomic_number);
        model.species_.push_back(factor.value_or(Electron_Form_Factor{}));
      }
      term.occupancy = site.occupancy;
      term.anisotropic = site.displacement.anisotropic;
      // B = 8 pi^2 U, so a U of 0.0001 nm^2 gives about 0.0079 nm^2. An anisotropic site gets 0
      // here, because its damping is applied atom by atom and must not count twice.
      const double b_iso = term.anisotropic ? 0.0 : eight_pi_squared * site.displacement.u_iso;
      // The size of types_ is the index the new entry will get; if the pair is already known, the
      // old index is kept and nothing is added.
      const auto [type, added] =
          type_of.try_emplace({species, b_iso}, static_cast<int>(model.types_.size()));
      term.type = type->second;
      if (added) {
        model.types_.push_back({species, b_iso});
      }
    }
    // The range is half open, from first_atom up to but not including end_atom, so a site without
    // atoms is empty and adds nothing to the sum.
    term.first_atom = static_cast<int>(model.atom_site_.size());
    for (const Cell_Atom* atom : atoms_of_site[s]) {
      model.atom_site_.push_back(static_cast<int>(s));
      model.atom_fract_.push_back(atom->fract);
      // Isotropic sites store zeros to keep this array aligned with the other per-atom arrays.
      model.atom_beta_.push_back(term.anisotropic
                                     ? image_beta(site.displacement, reciprocal,
                                                  ops[static_cast<std::size_t>(atom->operation)])
                                     : std::array<double, 6>{});
    }
    term.end_atom = static_cast<int>(model.atom_site_.size());
    model.sites_.push_back(term);
  }

  const std::size_t atoms = model.atom_site_.size();
  // One row for each order from -max_index_ to max_index_, with the atoms side by side in a row,
  // so that an evaluation runs through contiguous memory.
  const auto rows = static_cast<std::size_t>(2 * model.max_index_ + 1);
  for (std::size_t axis = 0; axis < 3; ++axis) {
    model.phase_re_[axis].resize(rows * atoms);
    model.phase_im_[axis].resize(rows * atoms);
    // exp(2 pi i m x) as powers of exp(2 pi i x): one sine and cosine per atom and axis; the
    // negative orders are the conjugates.
    const auto centre = static_cast<std::size_t>(model.max_index_);
    for (std::size_t j = 0; j < atoms; ++j) {
      const double angle = two_pi * model.atom_fract_[j][axis];
      const std::complex<double> step{std::cos(angle), std::sin(angle)};
      std::complex<double> power{1.0, 0.0};
      // For x = 0.25 the step is i: order 2 gets -1, order 1 gets i and order -1 its conjugate -i.
      // At m = 0 both writes hit the same row with the same value.
      for (std::size_t m = 0; m <= centre; ++m) {
        model.phase_re_[axis][(centre + m) * atoms + j] = power.real();
        model.phase_im_[axis][(centre + m) * atoms + j] = power.imag();
        model.phase_re_[axis][(centre - m) * atoms + j] = power.real();
        model.phase_im_[axis][(centre - m) * atoms + j] = -power.imag();
        power *= step;
      }
    }
  }
  return model;
}

Structure_Factor_Model make_structure_factor_model(const Crystal_Structure& structure,
                                                   Scatterers scatterers) {
  return make_structure_factor_model(structure, structure.cell, scatterers);
}

// s is sin(theta) / wavelength, which by Bragg's law equals 1 / (2 d). A spacing of 0.2 nm gives 1
// / (4 * 0.04) = 6.25 nm^-2.
double Structure_Factor_Model::s_squared(int h, int k, int l) const {
  const double d = plane_spacing(geometry_, h, k, l);
  return 1 / (4 * d * d);
}

std::complex<double> Structure_Factor_Model::phase(int axis, int m, std::size_t atom) const {
  const auto a = static_cast<std::size_t>(axis);
  // Orders outside the table are computed directly, so the tables limit speed and not the range of
  // indices.
  if (m >= -max_index_ && m <= max_index_) {
    const std::size_t at = static_cast<std::size_t>(m + max_index_) * atom_site_.size() + atom;
    return {phase_re_[a][at], phase_im_[a][at]};
  }
  const double angle = two_pi * m * atom_fract_[atom][a];
  return {std::cos(angle), std::sin(angle)};
}

// The form factor at s^2 times the isotropic Debye-Waller factor exp(-B s^2).
double Structure_Factor_Model::type_weight(const Scattering_Type& type, double s2) const {
  return species_[static_cast<std::size_t>(type.species)](s2) * std::exp(-type.b_iso * s2);
}

std::complex<double> Structure_Factor_Model::operator()(int h, int k, int l) const {
  // One index beyond the table sends the whole reflection down the slower path, because the row
  // pointers are then null and must not be read.
  const bool tabulated = std::max({std::abs(h), std::abs(k), std::abs(l)}) <= max_index_;
  const std::size_t atoms = atom_site_.size();
  // The spacing matters only to the form factors, so it is skipped when no species is stored.
  const double s2 = species_.empty() ? 0.0 : s_squared(h, k, l);
  // The rows of the three indices in the phase tables (unused beyond the highest order).
  const auto row = [&](int axis, int m, const std::array<std::vector<double>, 3>& table) {
    return tabulated ? table[static_cast<std::size_t>(axis)].data() +
                           static_cast<std::size_t>(m + max_index_) * atoms
                     : nullptr;
  };
  const double* x_re = row(0, h, phase_re_);
  const double* x_im = row(0, h, phase_im_);
  const double* y_re = row(1, k, phase_re_);
  const double* y_im = row(1, k, phase_im_);
  const double* z_re = row(2, l, phase_re_);
  const double* z_im = row(2, l, phase_im_);

  // Many sites may share a type, so the exponentials are done once per type in a fixed array that
  // needs no allocation. A structure with more types than fit computes the weight at each site
  // instead; the result is the same.
  std::array<double, buffered_types> weights{};
  const bool buffered = types_.size() <= buffered_types;
  if (buffered) {
    for (std::size_t t = 0; t < types_.size(); ++t) {
      weights[t] = type_weight(types_[t], s2);
    }
  }

  double f_re = 0;
  double f_im = 0;
  for (const Site_Term& site : sites_) {
    // The site's scattering factor, occupancy and isotropic displacement are common to its images.
    const auto type = static_cast<std::size_t>(site.type);
    const double weight =
        species_.empty()
            ? 1.0
            : site.occupancy * (buffered ? weights[type] : type_weight(types_[type], s2));
    double sum_re = 0;
    double sum_im = 0;
    for (auto j = static_cast<std::size_t>(site.first_atom);
         j < static_cast<std::size_t>(site.end_atom); ++j) {
      double p_re = 0;
      double p_im = 0;
      if (tabulated) {
        // The product of the three axis phases, exp(2 pi i (h x + k y + l z)), written out in real
        // and imaginary parts.
        const double xy_re = x_re[j] * y_re[j] - x_im[j] * y_im[j];
        const double xy_im = x_re[j] * y_im[j] + x_im[j] * y_re[j];
        p_re = xy_re * z_re[j] - xy_im * z_im[j];
        p_im = xy_re * z_im[j] + xy_im * z_re[j];
      } else {
        const std::complex<double> p = phase(0, h, j) * phase(1, k, j) * phase(2, l, j);
        p_re = p.real();
        p_im = p.imag();
      }
      if (site.anisotropic) {
        const auto& b = atom_beta_[j];
        // The quadratic form of the symmetric matrix from image_beta: the off-diagonal terms occur
        // twice, hence the 2. It differs between images of one site, so it cannot join the common
        // weight.
        const double exponent = b[0] * h * h + b[1] * k * k + b[2] * l * l +
                                2 * (b[3] * h * k + b[4] * h * l + b[5] * k * l);
        const double t = std::exp(-exponent);
        p_re *= t;
        p_im *= t;
      }
      sum_re += p_re;
      sum_im += p_im;
    }
    // The weight is applied to the finished sum of the site, which saves a multiplication per
    // atom.
    f_re += weight * sum_re;
    f_im += weight * sum_im;
  }
  return {f_re, f_im};
}

}  // namespace orlenta
