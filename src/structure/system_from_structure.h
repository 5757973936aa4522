// Lattice system, lattice and cell constants that a crystal structure sets.
#pragma once

#include <array>

#include "base/number.h"
#include "structure/crystal_structure.h"

namespace orlenta {

// The lattice system, lattice and cell constants that a structure sets.
struct Structure_Lattice {
  Whole system_no = 0;  // system_code::...
  Whole bravais = 0;    // lattice_code::...
  // a, b, c in nm, alpha, beta, gamma in degrees, in the system's own form: tied constants
  // equal to their source, fixed angles exactly their value.
  std::array<double, 6> constants{};
  // The space group's system could not hold the file's setting (monoclinic with unique axis
  // a or c, a centring the system does not offer, a cell whose angles or lengths differ from
  // the system's), so the structure opens as triclinic with all six constants. The absences
  // still come from the space group.
  bool as_triclinic = false;
};

// Lengths tied by a system must agree to this fraction, fixed angles to this many degrees.
inline constexpr double tied_length_tolerance = 1e-4;
inline constexpr double fixed_angle_tolerance_degrees = 1e-2;

// The system from the space group's number (trigonal P groups live on the hexagonal lattice;
// trigonal R groups take the hexagonal setting, code 8, on hexagonal axes and the primitive
// rhombohedral cell, code 1, on rhombohedral ones), the lattice from its centring.
Structure_Lattice system_from_structure(const Crystal_Structure& structure);

}  // namespace orlenta
