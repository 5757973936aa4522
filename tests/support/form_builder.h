// Form records for the tests of the session and the windows, made from a request.
#pragma once

#include <cmath>

#include "base/units.h"
#include "physics/pattern_request.h"
#include "request_builder.h"
#include "session/name_setting.h"
#include "session/parameter_state.h"

namespace orlenta::test {

// A value as a user types it: a whole number without a point, any other with one.
inline Number typed(double value) {
  constexpr double largest_typed_whole = 1e15;
  if (std::isfinite(value) && value == std::trunc(value) &&
      std::fabs(value) < largest_typed_whole) {
    return Number::whole(static_cast<Whole>(value));
  }
  return Number::floating(value);
}

// The form record that asks for `request`, its values stored as typed, the deviation as a
// percentage and the names set; the _last copies and the display switches are the form's own.
// form_for(request()) is the record of a first pass.
inline Parameter_State form_for(const Pattern_Request& request) {
  Parameter_State state;
  state.System_No = request.system;
  state.bravais = request.lattice;
  state.a = typed(request.cell.a);
  state.b = typed(request.cell.b);
  state.c = typed(request.cell.c);
  state.alpha = typed(request.cell.alpha);
  state.beta = typed(request.cell.beta);
  state.gamma = typed(request.cell.gamma);
  state.incident_h = request.zone.h;
  state.incident_k = request.zone.k;
  state.incident_l = request.zone.l;
  state.accvolt = typed(request.voltage_kv);
  state.cameraC = typed(request.camera_length_m);
  state.spotD = typed(request.deviation * percent_per_fraction);
  state.hkl_order = request.order;
  state.tilt_x_deg = request.tilt.x_deg;
  state.tilt_y_deg = request.tilt.y_deg;
  set_names(state);
  return state;
}

}  // namespace orlenta::test
