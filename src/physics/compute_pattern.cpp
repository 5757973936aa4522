#include "physics/compute_pattern.h"

#include <cmath>
#include <utility>

#include "control/units.h"
#include "physics/pattern_refusal.h"
#include "physics/reciprocal_grid.h"
#include "physics/split_by_centring.h"

namespace orlenta {

Pattern_Computation compute_pattern(Parameter_State& state) {
  // The deviation becomes a fraction in the state itself, so a pass without a new RUN divides
  // the stored fraction once more.
  state.spotD = Number::floating(state.spotD.value() / percent_per_fraction);

  Pattern_Computation pass;
  pass.result.hkl_order = state.hkl_order;
  if (const Status checked = check_state(state); !checked) {
    pass.result.failure = checked.error();
    return pass;
  }

  pass.geometry = make_cell_geometry(state);
  if (std::isfinite(pass.geometry.rec_const_ave)) {
    pass.result.rec_const_ave = pass.geometry.rec_const_ave;
  }
  if (auto refusal = geometry_refusal(pass.geometry)) {
    pass.result.failure = std::move(refusal->reason);
    pass.failure_cause = refusal->cause;
    return pass;
  }

  Diffraction_Result excited =
      excited_points(pass.geometry, state.hkl_order, state.cameraC.value(), state.spotD.value());
  if (auto refusal = spots_refusal(excited)) {
    pass.result.failure = std::move(refusal->reason);
    pass.failure_cause = refusal->cause;
    return pass;
  }
  pass.result = split_by_centring(std::move(excited.indices_all), std::move(excited.diff_spot_all),
                                  excited.hkl_order, state.bravais, excited.rec_const_ave);
  return pass;
}

}  // namespace orlenta
