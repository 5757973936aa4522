#pragma once

#include "control/parameter_state.h"
#include "indexing/zone_identification.h"

namespace orlenta {

// The crystal of an accepted state, as the indexing takes it: its cell and codes, with the
// centring's absences and the lattice system's Laue class.
Indexing_Crystal state_crystal(const Parameter_State& state);

// A search for the zone of `spots` on the state's crystal, voltage and camera constant.
Zone_Query state_zone_query(const Parameter_State& state, const Measured_Spots& spots,
                            const Indexing_Tolerances& tolerances);

}  // namespace orlenta
