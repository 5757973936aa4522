/*
 * Adapts the computations on requests, cells and geometries to the form's record. Each function
 * builds the request or the cell from the state and forwards it to the overload that does the
 * work. Only compute_pattern writes to the state.
 */
#include "session/state_computation.h"

#include "dynamical/pass_conditions.h"
#include "session/state_request.h"
#include "structure/kikuchi_strength.h"

namespace orlenta {

Pattern_Computation compute_pattern(Parameter_State& state) {
  const Pattern_Request request = request_from_state(state);
  // The request is built before spotD is overwritten, so the pattern uses the fraction that is
  // stored here: a spotD of 10 gives a deviation of 0.1, and the state then holds 0.1.
  state.spotD = Number::floating(request.deviation);
  return compute_pattern(request);
}

Cell_Geometry make_cell_geometry(const Parameter_State& state) {
  return make_cell_geometry(cell_of(state), {state.incident_h, state.incident_k, state.incident_l},
                            state.accvolt.value());
}

Pattern_Annotation annotate_pattern(const Diffraction_Result& result, const Parameter_State& state,
                                    const Crystal_Structure& structure) {
  return annotate_pattern(result, request_from_state(state), structure);
}

Reflection_Strength kikuchi_strength(const Crystal_Structure& structure,
                                     const Parameter_State& state) {
  return kikuchi_strength(structure, cell_of(state));
}

Bloch_Conditions pass_conditions(const Parameter_State& state, Bloch_Conditions options) {
  return pass_conditions(request_from_state(state), options);
}

Crystal_Structure on_pass_cell(const Crystal_Structure& structure, const Parameter_State& state) {
  return on_pass_cell(structure, cell_of(state));
}

}  // namespace orlenta
