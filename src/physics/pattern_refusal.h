#pragma once

#include "control/parameter_state.h"
#include "control/result.h"
#include "physics/cell_geometry.h"
#include "physics/diffraction_result.h"

namespace orlenta {

// Whether `state` admits a pattern, checked once spotD holds the deviation fraction: a value that
// is not finite, lengths, voltage or camera constant not positive, angles outside 0 to 180
// degrees or forming no cell, the beam 0 0 0, a fraction outside 0 to 1, or an order outside 1
// to 10 is refused with the reason.
Status check_state(const Parameter_State& state);

// Whether a computed geometry admits a pattern; refused for a vector snapped into the plane of the
// others (b_y or c_z exactly 0), or a value that is not finite.
Status check_geometry(const Cell_Geometry& geometry);

// Whether computed spots can be shown; refused for a position or weight that is not finite.
Status check_spots(const Diffraction_Result& result);

}  // namespace orlenta
