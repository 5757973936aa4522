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

// The parameter that a refusal of a computed pattern blames.
enum class Refusal_Cause {
  state,    // a value outside the ranges RUN accepts (state_refusal)
  voltage,  // a wavelength so long that no cell edge shows
  cell,     // the lattice constants
  camera,   // the camera constant
};

struct Refusal {
  std::string reason;
  Refusal_Cause cause = Refusal_Cause::state;
};

// Why a computed geometry admits no pattern: a vector snapped into the plane of the others
// (b_y or c_z exactly 0) — blamed on the voltage when the wavelength is more than a thousand
// times the longest cell edge, else on the cell —, or a value that is not finite, or a
// wavelength that is not positive.
std::optional<Refusal> geometry_refusal(const Cell_Geometry& geometry);

// Why computed spots cannot be shown: a position or weight that is not finite.
std::optional<Refusal> spots_refusal(const Diffraction_Result& result);

}  // namespace orlenta
