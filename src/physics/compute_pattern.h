#pragma once

#include "control/parameter_state.h"
#include "physics/cell_geometry.h"
#include "physics/diffraction_result.h"
#include "physics/pattern_refusal.h"
#include "physics/plane_spacing.h"

namespace orlenta {

struct Pattern_Computation {
  // Meaningful only when result.failure is empty; zeros when the state was refused before the
  // geometry was made.
  Cell_Geometry geometry;
  Diffraction_Result result;
  // What result.failure blames, when there is one.
  Refusal_Cause failure_cause = Refusal_Cause::state;
};

// The whole computation of one pass: divides spotD by 100 in the state, then wavelength, cell,
// turns, reciprocal grid, projection, weights and the centring split by state.bravais.
// A state beyond the ranges that RUN accepts, or a cell that is flat or not finite, gives an
// empty result with a reason (hkl_order from the state, rec_const_ave when known and finite,
// else 0); it never yields not-a-number spots nor allocates beyond the 21^3 grid.
Pattern_Computation compute_pattern(Parameter_State& state);

}  // namespace orlenta
