// Cells (nm, degrees) and the geometry of a pass with them, for the physics tests.
#pragma once

#include "base/number.h"
#include "physics/cell_geometry.h"
#include "physics/pattern_request.h"

namespace orlenta::test {

struct Cell {
  double a, b, c;             // nm
  double alpha, beta, gamma;  // degrees
};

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
