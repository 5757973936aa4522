#include "dynamical/pass_conditions.h"

#include "physics/unit_cell.h"

namespace orlenta {

Bloch_Conditions pass_conditions(const Parameter_State& state, Bloch_Conditions options) {
  options.voltage_kv = state.accvolt.value();
  options.zone = {static_cast<int>(state.incident_h), static_cast<int>(state.incident_k),
                  static_cast<int>(state.incident_l)};
  return options;
}

Crystal_Structure on_pass_cell(const Crystal_Structure& structure, const Parameter_State& state) {
  Crystal_Structure on_cell = structure;
  on_cell.cell = cell_of(state);
  return on_cell;
}

}  // namespace orlenta
