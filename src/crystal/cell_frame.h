// The direct vectors of a cell in the crystal frame, and the one plane-spacing formula on them.
#pragma once

#include "crystal/unit_cell.h"

namespace orlenta {

struct Frame_Vector {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// x along a, y in the a-b plane on the side of b, z completing a right-handed frame with
// c_z >= 0; nm.
struct Cell_Frame {
  Frame_Vector a;
  Frame_Vector b;
  Frame_Vector c;
};

// The frame of `cell`, each component of b and c below `snap_below` (nm) in size set to exactly
// 0 (c_z from the snapped c_x and c_y). No check is made: angles that admit no cell give a c_z
// that is not-a-number or 0.
Cell_Frame cell_frame(const Unit_Cell& cell, double snap_below);

// What the plane spacing takes from a frame, worked out once for many reflections: the edge
// lengths, the cross products of the unit edges and their triple product.
struct Spacing_Basis {
  double a_length = 0.0;
  double b_length = 0.0;
  double c_length = 0.0;
  Frame_Vector bc;  // unit b x unit c
  Frame_Vector ca;
  Frame_Vector ab;
  double unit_volume = 0.0;  // |unit a . (unit b x unit c)|
};

Spacing_Basis spacing_basis(const Cell_Frame& frame);

// The lattice-plane spacing d of reflection (h k l) in nm: d = 1 / |h a* + k b* + l c*| with the
// true reciprocal vectors (b x c) / V and so on, computed so that no square or triple product
// overflows or vanishes: finite and positive for any frame whose edges are finite. Infinity
// for 0 0 0. The one formula for d; both forms give the same bits.
double plane_spacing(const Spacing_Basis& basis, int h, int k, int l);
double plane_spacing(const Cell_Frame& frame, int h, int k, int l);

}  // namespace orlenta
