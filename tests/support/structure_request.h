// Pattern requests for a crystal structure, as opening it sets the crystal.
#pragma once

#include <array>

#include "request_builder.h"
#include "structure/crystal_structure.h"
#include "structure/system_from_structure.h"

namespace orlenta::test {

// The request of `structure` along [u v w] at 200 kV, 1 m, 10 %, order n: its lattice system,
// lattice and cell constants as opening the structure sets them.
inline Pattern_Request request_for(const Crystal_Structure& structure, std::array<Whole, 3> beam,
                                   Whole order) {
  const Structure_Lattice lattice = system_from_structure(structure);
  const std::array<double, 6>& c = lattice.constants;
  return request()
      .system(lattice.system_no, lattice.bravais)
      .cell({c[0], c[1], c[2], c[3], c[4], c[5]})
      .zone(beam[0], beam[1], beam[2])
      .voltage(200)
      .order(order);
}

}  // namespace orlenta::test
