#pragma once

#include <optional>
#include <string>

#include "control/parameter_state.h"
#include "physics/cell_geometry.h"
#include "physics/diffraction_result.h"

namespace orlenta {

// Why `state` admits no pattern, checked once spotD holds the deviation fraction: a value that
// is not finite, lengths, voltage or camera constant not positive, angles outside 0 to 180
// degrees or forming no cell, the beam 0 0 0, a fraction outside 0 to 1, or an order outside 1
// to 10. Nothing when the state can be computed.
std::optional<std::string> state_refusal(const Parameter_State& state);

// Why a computed geometry admits no pattern: a vector snapped into the plane of the others
// (b_y or c_z exactly 0), or a value that is not finite.
std::optional<std::string> geometry_refusal(const Cell_Geometry& geometry);

// Why computed spots cannot be shown: a position or weight that is not finite.
std::optional<std::string> spots_refusal(const Diffraction_Result& result);

}  // namespace orlenta
