#pragma once

#include "physics/cell_geometry.h"

namespace orlenta {

// The lattice-plane spacing d of reflection (h k l) in nm, from the scaled reciprocal vectors:
// d = wavelength / |h a* + k b* + l c*|. Infinity for 0 0 0.
double plane_spacing(const Cell_Geometry& geometry, int h, int k, int l);

}  // namespace orlenta
