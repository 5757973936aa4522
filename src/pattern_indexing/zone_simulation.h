// Allowed zero-layer reflections of one zone in the detector plane (nm^-1).
#pragma once

#include <vector>

#include "base/result.h"
#include "crystal/miller_index.h"
#include "image/calibration_fit.h"
#include "indexing/zone_identification.h"

namespace orlenta {

// The allowed zero-layer reflections of one zone as the program draws them, in the detector
// plane (nm^-1, x to the right, y up), each with its indices. The undiffracted beam is left out.
struct Zone_Simulation {
  std::vector<Simulated_Spot> spots;
  std::vector<Miller_Index> indices;  // row-aligned with spots
  double wavelength_nm = 0.0;         // of the computation at the simulation's voltage
};

// The reflections h u + k v + l w = 0 of `zone` within `max_reciprocal_length` (nm^-1) that
// neither the lattice centring nor the crystal's absence rule forbids, placed by the pattern
// computation at `accvolt` (kV) so that a fitted rotation refers to the drawn simulation. Their
// relative intensity is the computation's weight. Reflections beyond the computation's largest
// order (10) are not reached. A failure when the computation refuses the crystal or zone.
Result<Zone_Simulation> simulate_zone(const Indexing_Crystal& crystal, double accvolt,
                                      const Zone_Axis& zone, double max_reciprocal_length);

}  // namespace orlenta
