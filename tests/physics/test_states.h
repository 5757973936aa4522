// Parameter states with a given cell (nm, degrees) and beam, for the physics tests.
#pragma once

#include "base/number.h"
#include "physics/cell_geometry.h"
#include "physics/pattern_request.h"
#include "session/parameter_state.h"

namespace orlenta::test {

struct Cell {
  double a, b, c;             // nm
  double alpha, beta, gamma;  // degrees
};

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

inline Cell cubic(double a) {
  return {a, a, a, 90, 90, 90};
}

// The geometry of a pass with the given cell, beam and voltage (kV).
inline Cell_Geometry geometry_with(const Cell& cell, Whole h, Whole k, Whole l,
                                   double accvolt = 100) {
  return make_cell_geometry({cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma}, {h, k, l},
                            accvolt);
}

// The geometry of a first pass, with the request's defaults.
inline Cell_Geometry first_pass_geometry() {
  const Pattern_Request first;
  return make_cell_geometry(first.cell, first.zone, first.voltage_kv);
}

}  // namespace orlenta::test
