// Spot patterns of real structures as a microscope records them, and the structures' CIF texts.
#pragma once

// Drawn here from each structure's own lattice and structure factors; rock salt's CIF text is
// beside the dynamical tests' crystals.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <random>
#include <string_view>
#include <vector>

#include "cartesian_cell.h"
#include "crystal_texts.h"  // rock_salt_cif
#include "image/pattern_image.h"
#include "structure/crystal_structure.h"
#include "structure/structure_factor.h"

namespace orlenta::test {

// Aluminium, Fm-3m.
inline constexpr std::string_view aluminium_cif = R"(data_Al
_chemical_name_common 'Aluminium'
_cell_length_a 4.0495
_cell_length_b 4.0495
_cell_length_c 4.0495
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
_symmetry_space_group_name_H-M 'F m -3 m'
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_U_iso_or_equiv
Al1 Al 0 0 0 0.0080
)";

// Magnesium, P6_3/mmc, with the group's operations listed.
inline constexpr std::string_view magnesium_cif = R"(data_Mg
_chemical_name_common 'Magnesium'
_cell_length_a 3.2094
_cell_length_b 3.2094
_cell_length_c 5.2107
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 120
_space_group_name_H-M_alt 'P 63/m m c'
loop_
_space_group_symop_operation_xyz
'x,y,z' 'x-y,x,z+1/2' '-y,x-y,z' '-x,-y,z+1/2' '-x+y,-x,z' 'y,-x+y,z+1/2'
'-y,-x,-z+1/2' '-x,-x+y,-z' '-x+y,y,-z+1/2' 'y,x,-z' 'x,x-y,-z+1/2' 'x-y,-y,-z'
'-x,-y,-z' '-x+y,-x,-z+1/2' 'y,-x+y,-z' 'x,y,-z+1/2' 'x-y,x,-z' '-y,x-y,-z+1/2'
'y,x,z+1/2' 'x,x-y,z' 'x-y,-y,z+1/2' '-y,-x,z' '-x,-x+y,z+1/2' '-x+y,y,z'
loop_
_atom_site_label
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_U_iso_or_equiv
Mg1 0.333333 0.666667 0.25 0.0150
)";

// Rutile TiO2, P4_2/mnm by its Hall symbol.
inline constexpr std::string_view rutile_cif = R"(data_rutile
_chemical_name_mineral 'Rutile'
_cell_length_a 4.5937
_cell_length_b 4.5937
_cell_length_c 2.9587
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
_space_group_name_Hall '-P 4n 2n'
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_U_iso_or_equiv
Ti1 Ti 0 0 0 0.0066
O1 O 0.30478 0.30478 0 0.0071
)";

inline Vector unit_vector(const Vector& p) {
  const double n = norm(p);
  return {p[0] / n, p[1] / n, p[2] / n};
}

// How the pattern is recorded.
struct Phase_Recording {
  int side_px = 512;
  std::array<int, 3> zone{0, 0, 1};
  double scale_nm_inv_per_px = 0.08;  // the true one
  double rotation_deg = 0.0;
  double centre_x_px = 256.0;
  double centre_y_px = 256.0;
  double spot_sigma_px = 1.5;
  double strongest_counts = 12000.0;  // the strongest reflection's peak
  // The kinematic intensity |F|^2 fades as exp(-(g / fade)^2): the Ewald sphere leaves the
  // outer reflections of a thin foil.
  double fade_nm_inv = 9.0;
  std::uint32_t seed = 1;
};

// The reflections h u + k v + l w = 0 of the zone within the image, at their pixels, with |F|^2
// of the structure's kinematic structure factor (its model is tested against hand sums), drawn
// as Gaussian spots over a saturated direct beam with a diffuse halo and a dark level, with
// Poisson noise, stored as 16-bit counts. The lattice is Cartesian_Cell's, built without the
// project's metric.
inline Pattern_Image phase_recording(const Crystal_Structure& structure, const Phase_Recording& r) {
  const Cartesian_Cell cell(structure.cell);
  const Vector t = unit_vector(cell.t({r.zone[0], r.zone[1], r.zone[2]}));
  const Vector e1 = unit_vector(std::fabs(t[2]) < 0.9 ? cross_product(t, {0, 0, 1})
                                                      : cross_product(t, {1, 0, 0}));
  const Vector e2 = cross_product(t, e1);
  const double reach = r.side_px * std::numbers::sqrt2 / 2 * r.scale_nm_inv_per_px;
  const int n = static_cast<int>(std::ceil(
                    reach * std::max({structure.cell.a, structure.cell.b, structure.cell.c}))) +
                1;
  const Structure_Factor_Model factor = make_structure_factor_model(structure);
  struct Spot {
    double x, y, intensity;
  };
  std::vector<Spot> spots;
  double strongest = 0;
  const double turn = r.rotation_deg * std::numbers::pi / 180.0;
  for (int h = -n; h <= n; ++h) {
    for (int k = -n; k <= n; ++k) {
      for (int l = -n; l <= n; ++l) {
        if ((h == 0 && k == 0 && l == 0) || h * r.zone[0] + k * r.zone[1] + l * r.zone[2] != 0) {
          continue;
        }
        const Vector g = cell.g({h, k, l});
        const double length = norm(g);
        if (length > reach) {
          continue;
        }
        const double intensity =
            std::norm(factor(h, k, l)) * std::exp(-std::pow(length / r.fade_nm_inv, 2));
        const double gx = dot_product(g, e1);
        const double gy = dot_product(g, e2);
        spots.push_back(
            {r.centre_x_px + (gx * std::cos(turn) - gy * std::sin(turn)) / r.scale_nm_inv_per_px,
             r.centre_y_px - (gx * std::sin(turn) + gy * std::cos(turn)) / r.scale_nm_inv_per_px,
             intensity});
        strongest = std::max(strongest, intensity);
      }
    }
  }
  constexpr double absent = 1e-6;  // of the strongest: a systematic absence
  constexpr double dark_counts = 30.0;
  constexpr double beam_counts = 200000.0;  // saturates the 16-bit detector
  constexpr double beam_sigma_px = 4.0;
  constexpr double halo_counts = 1500.0;
  constexpr double halo_px = 25.0;
  constexpr double saturated = 65535.0;
  const int side = r.side_px;
  std::vector<double> expected(static_cast<std::size_t>(side) * side, dark_counts);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const double rr = std::pow(x - r.centre_x_px, 2) + std::pow(y - r.centre_y_px, 2);
      expected[static_cast<std::size_t>(y) * side + x] +=
          beam_counts * std::exp(-rr / (2 * beam_sigma_px * beam_sigma_px)) +
          halo_counts / (1 + rr / (halo_px * halo_px));
    }
  }
  const int reach_px = static_cast<int>(std::ceil(4 * r.spot_sigma_px));
  for (const Spot& s : spots) {
    if (s.intensity < absent * strongest) {
      continue;
    }
    const double peak = r.strongest_counts * s.intensity / strongest;
    for (int y = static_cast<int>(s.y) - reach_px; y <= static_cast<int>(s.y) + reach_px; ++y) {
      for (int x = static_cast<int>(s.x) - reach_px; x <= static_cast<int>(s.x) + reach_px; ++x) {
        if (x < 0 || y < 0 || x >= side || y >= side) {
          continue;
        }
        const double rr = std::pow(x - s.x, 2) + std::pow(y - s.y, 2);
        expected[static_cast<std::size_t>(y) * side + x] +=
            peak * std::exp(-rr / (2 * r.spot_sigma_px * r.spot_sigma_px));
      }
    }
  }
  std::mt19937 random(r.seed);
  std::vector<float> counts(expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    std::poisson_distribution<long> poisson(std::min(expected[i], saturated * 2));
    counts[i] = static_cast<float>(std::min(static_cast<double>(poisson(random)), saturated));
  }
  return Pattern_Image::from_values(side, side, Pixel_Type::uint16, std::move(counts)).value();
}

}  // namespace orlenta::test
