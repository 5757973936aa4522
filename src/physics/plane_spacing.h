#pragma once

#include "physics/cell_geometry.h"

namespace orlenta {

// The lattice-plane spacing d of reflection (h k l) in nm, from the direct vectors:
// d = 1 / |h a* + k b* + l c*| with the true reciprocal vectors (b x c) / V and so on, computed
// so that no square or triple product overflows or vanishes: finite and positive for any cell
// whose edges are finite. Infinity for 0 0 0.
double plane_spacing(const Cell_Geometry& geometry, int h, int k, int l);

}  // namespace orlenta
