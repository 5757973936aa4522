// The lattice-plane spacing of a reflection in the geometry of a pass.
#pragma once

#include "physics/cell_geometry.h"

namespace orlenta {

// d of reflection (h k l) in nm: the one formula of cell_frame.h on the geometry's snapped
// direct vectors. Infinity for 0 0 0.
double plane_spacing(const Cell_Geometry& geometry, int h, int k, int l);

}  // namespace orlenta
