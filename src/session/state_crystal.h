// The crystal and zone search of the input form's record, for the indexing.
#pragma once

#include "indexing/request_crystal.h"
#include "session/parameter_state.h"

namespace orlenta {

// The crystal of an accepted state, and a search for the zone of `spots` on it.
Indexing_Crystal state_crystal(const Parameter_State& state);
Zone_Query state_zone_query(const Parameter_State& state, const Measured_Spots& spots,
                            const Indexing_Tolerances& tolerances);

}  // namespace orlenta
