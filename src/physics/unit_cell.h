#pragma once

#include "control/parameter_state.h"

namespace orlenta {

// The six lattice constants of a crystal: lengths in nm, angles in degrees (alpha between b
// and c, beta between c and a, gamma between a and b).
struct Unit_Cell {
  double a = 1.0;
  double b = 1.0;
  double c = 1.0;
  double alpha = 90.0;
  double beta = 90.0;
  double gamma = 90.0;
};

// The cell the state holds.
inline Unit_Cell cell_of(const Parameter_State& state) {
  return {state.a.value(),     state.b.value(),    state.c.value(),
          state.alpha.value(), state.beta.value(), state.gamma.value()};
}

}  // namespace orlenta
