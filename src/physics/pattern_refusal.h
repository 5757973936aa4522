// Why a request, its geometry or its spots admit no pattern, in the words of the computation.
#pragma once

#include <optional>
#include <string>

#include "physics/cell_geometry.h"
#include "physics/diffraction_result.h"
#include "physics/pattern_request.h"
#include "physics/request_rules.h"

namespace orlenta {

// The reason a computation gives for `broken`, a rule that `request` breaks (check_request).
std::string rule_reason(const Rule_Break& broken, const Pattern_Request& request);

// The parameter that a refusal of a computed pattern blames.
enum class Refusal_Cause {
  state,    // a value outside the ranges RUN accepts (check_request)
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
