// Beams of a Bloch-wave computation along a zone and the potential U (nm^-2) that couples them.
#pragma once

#include <array>
#include <complex>
#include <vector>

#include "base/result.h"
#include "crystal/miller_index.h"
#include "dynamical/bloch_conditions.h"
#include "dynamical/bloch_waves.h"
#include "structure/crystal_structure.h"

namespace orlenta {

// One beam of a Bloch-wave computation.
struct Bloch_Beam {
  Miller_Index index;
  int laue_zone = 0;  // h u + k v + l w
  // g in nm^-1 in the pattern's frame: x and y as the pattern draws them, z along the zone axis.
  std::array<double, 3> g{};
};

// The beams of a crystal along a zone and the potential that couples them; what does not
// depend on the incidence.
struct Bloch_System {
  // The direct beam first, then by |g| (the Laue zones in the cylinder |g| <= g_max); every
  // reflection of the lattice, absent by a glide or screw or not, none that the centring
  // forbids.
  std::vector<Bloch_Beam> beams;
  double wavenumber_nm_inv = 0.0;  // K = 1 / lambda, relativistic, in vacuum
  // U_{g-h} = gamma F(g - h) / (pi V) (F the kinematic structure factor in nm, V the cell's
  // volume in nm^3), nm^-2, column-major over the beams; U_0 on the diagonal. The origin lies
  // on the centre of symmetry when the crystal has one, so that U is real.
  std::vector<std::complex<double>> potential;
  double absorption = 0.0;
};

// The system of `structure` under `conditions` (voltage, zone, g_max, Laue zones, absorption).
// Refused for a voltage or g_max that is not positive and finite, a zero zone, a g_max below
// the shortest reflection of the zone, more than max_bloch_beams beams, or Laue zones or an
// absorption out of range.
Result<Bloch_System> make_bloch_system(const Crystal_Structure& structure,
                                       const Bloch_Conditions& conditions);

// The unit vector of the incidence turned by `tilt` from the zone axis, in the pattern's frame.
std::array<double, 3> incidence_direction(const Beam_Tilt& tilt);

// The structure matrix of `system` for an incident wave along `direction` (a unit vector in the
// pattern's frame).
Structure_Matrix structure_matrix(const Bloch_System& system,
                                  const std::array<double, 3>& direction);

}  // namespace orlenta
