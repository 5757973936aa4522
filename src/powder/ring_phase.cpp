/*
 * Builds a named ring list for the matcher, choosing a q limit that powder_rings can serve.
 */
#include "powder/ring_phase.h"

#include <algorithm>
#include <utility>

namespace orlenta {

Result<Ring_Phase> ring_phase(std::string name, const Ring_Crystal& crystal) {
  const Unit_Cell& cell = crystal.crystal.cell;
  const double longest = std::max({cell.a, cell.b, cell.c});
  // An index is at most axis x q: an axis of 2 nm limits q to 60 / 2 = 30, while 1 nm would allow
  // 60 and the cap of 40 holds.
  const double q_max = std::min(ring_list_q_max_nm_inv, max_ring_index / longest);
  Result<std::vector<Powder_Ring>> rings = powder_rings(crystal, q_max);
  if (!rings) {
    return failure("no rings of the crystal: " + rings.error());
  }
  return Ring_Phase{std::move(name), std::move(rings).value()};
}

}  // namespace orlenta
