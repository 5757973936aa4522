/*
 * Copies the form's record field by field into a new request and leaves the state unchanged.
 */
#include "session/state_request.h"

#include "base/units.h"

namespace orlenta {

Pattern_Request request_from_state(const Parameter_State& state) {
  Pattern_Request request;
  request.cell = cell_of(state);
  request.system = state.System_No;
  request.lattice = state.bravais;
  request.voltage_kv = state.accvolt.value();
  request.camera_length_m = state.cameraC.value();
  request.zone = {state.incident_h, state.incident_k, state.incident_l};
  // Expects spotD to be a percentage: 10 becomes 0.1. The other values are copied without scaling.
  request.deviation = state.spotD.value() / percent_per_fraction;
  request.order = state.hkl_order;
  request.tilt = {state.tilt_x_deg, state.tilt_y_deg};
  return request;
}

}  // namespace orlenta
