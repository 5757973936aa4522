// Form records with a given cell (nm, degrees) and beam, for the session tests.
#pragma once

#include "base/number.h"
#include "session/parameter_state.h"
#include "test_cells.h"

namespace orlenta::test {

// A state with the given cell and beam, values stored as floating numbers as RUN stores them.
inline Parameter_State state_with(const Cell& cell, Whole h, Whole k, Whole l, double accvolt = 100,
                                  double spotD = 10, Whole order = 5, double cameraC = 1,
                                  Whole bravais = 1) {
  Parameter_State state;
  state.a = Number::floating(cell.a);
  state.b = Number::floating(cell.b);
  state.c = Number::floating(cell.c);
  state.alpha = Number::floating(cell.alpha);
  state.beta = Number::floating(cell.beta);
  state.gamma = Number::floating(cell.gamma);
  state.incident_h = h;
  state.incident_k = k;
  state.incident_l = l;
  state.accvolt = Number::floating(accvolt);
  state.spotD = Number::floating(spotD);
  state.hkl_order = order;
  state.cameraC = Number::floating(cameraC);
  state.bravais = bravais;
  return state;
}

}  // namespace orlenta::test
