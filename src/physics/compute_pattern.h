#pragma once

#include "cell_geometry.h"
#include "diffraction_result.h"
#include "parameter_state.h"

namespace orlenta {

struct Pattern_Computation {
  Cell_Geometry geometry;  // zeros when result.failure is set before the geometry could be made
  Diffraction_Result result;
};

// The whole computation of one pass: divides spotD by 100 in the state, then wavelength, cell,
// turns, reciprocal grid, projection, weights and the centring split by state.bravais.
// A state beyond the ranges that RUN accepts gives an empty result with a reason; it never
// yields not-a-number spots nor allocates beyond the (21)^3 grid.
Pattern_Computation compute_pattern(Parameter_State& state);

// The lattice-plane spacing d of reflection (h k l) in nm, from the scaled reciprocal vectors:
// d = wavelength / |h a* + k b* + l c*|. Infinity for 0 0 0.
double plane_spacing(const Cell_Geometry& geometry, int h, int k, int l);

}  // namespace orlenta
