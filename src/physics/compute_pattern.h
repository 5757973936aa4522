// The computation of one pattern from a request.
#pragma once

#include <functional>

#include "physics/cell_geometry.h"
#include "physics/diffraction_result.h"
#include "physics/pattern_refusal.h"
#include "physics/pattern_request.h"
#include "physics/plane_spacing.h"

namespace orlenta {

struct Pattern_Computation {
  // Meaningful only when result.failure is empty; zeros when the request was refused before the
  // geometry was made.
  Cell_Geometry geometry;
  Diffraction_Result result;
  // What result.failure blames, when there is one.
  Refusal_Cause failure_cause = Refusal_Cause::state;
};

// The whole computation of one pass: wavelength, cell, turns, reciprocal grid, projection,
// weights and the centring split by request.lattice.
// A request that breaks a rule of check_request, or a cell that is flat or not finite, gives an
// empty result with a reason (hkl_order from the request, rec_const_ave when known and finite,
// else 0); it never yields not-a-number spots nor allocates beyond the 21^3 grid.
Pattern_Computation compute_pattern(const Pattern_Request& request);

// The excited points of a geometry, for compute_pattern_with.
using Point_Excitation = std::function<Diffraction_Result(const Cell_Geometry&)>;

// compute_pattern with the points `excite` gives in place of those of the zone and tilt: the
// same checks, geometry, refusals and centring split around them.
Pattern_Computation compute_pattern_with(const Pattern_Request& request,
                                         const Point_Excitation& excite);

}  // namespace orlenta
