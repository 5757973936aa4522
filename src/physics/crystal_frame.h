// The direct vectors of a cell in the crystal frame, and the one plane-spacing formula on them.
#pragma once

#include "control/unit_cell.h"

namespace orlenta {

struct Frame_Vector {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// x along a, y in the a-b plane on the side of b, z completing a right-handed frame with
// c_z >= 0; nm.
struct Crystal_Frame {
  Frame_Vector a;
  Frame_Vector b;
  Frame_Vector c;
};

// The frame of `cell`, each component of b and c below `snap_below` (nm) in size set to exactly
// 0 (c_z from the snapped c_x and c_y). No check is made: angles that admit no cell give a c_z
// that is not-a-number or 0.
Crystal_Frame crystal_frame(const Unit_Cell& cell, double snap_below);

// The lattice-plane spacing d of reflection (h k l) in nm: d = 1 / |h a* + k b* + l c*| with the
// true reciprocal vectors (b x c) / V and so on, computed so that no square or triple product
// overflows or vanishes: finite and positive for any frame whose edges are finite. Infinity
// for 0 0 0.
double plane_spacing(const Crystal_Frame& frame, int h, int k, int l);

}  // namespace orlenta
