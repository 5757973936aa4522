// The Bloch-wave computation of a pattern's pass: its cell, voltage and zone.
#pragma once

#include "dynamical/bloch_conditions.h"
#include "physics/pattern_request.h"
#include "structure/crystal_structure.h"

namespace orlenta {

// `options` (g_max, Laue zones, absorption, tilt, precession) at the pass's voltage and zone.
Bloch_Conditions pass_conditions(const Pattern_Request& request, Bloch_Conditions options = {});

// `structure` on the pass's cell (nm, degrees): the fractional coordinates stay.
Crystal_Structure on_pass_cell(const Crystal_Structure& structure, const Unit_Cell& cell);

}  // namespace orlenta
