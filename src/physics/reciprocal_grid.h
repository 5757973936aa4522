// Reciprocal lattice points turned to the beam, their weights and screen positions (mm or nm^-1).
#pragma once

#include "base/number.h"
#include "physics/cell_geometry.h"
#include "physics/diffraction_result.h"

namespace orlenta {

// A vector after the horizontal turn and the vertical tilt: x and y across the beam, z along it.
// For a reciprocal lattice point z is the signed distance from the zero plane. Scaled
// reciprocal points are dimensionless.
struct Turned_Point {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// Turns (x, y, z) of the crystal frame so that the beam of `geometry` runs along +z: first
// about z by the horizontal turn, then about y by the vertical tilt.
Turned_Point turn_to_beam(const Cell_Geometry& geometry, double x, double y, double z);

// The scaled reciprocal lattice point h a* + k b* + l c*, turned so that the beam runs along +z.
Turned_Point turned_reciprocal_point(const Cell_Geometry& geometry, int h, int k, int l);

// The weight of a point at signed distance z from the zero plane, for the deviation fraction
// s: with t = rec_const_ave s, (t - z) / t where |z| < t and 0 elsewhere, so strictly between
// 0 and 2, below 1 on the side the beam points to; with s = 0, 1 where |z| < 1e-10, else 0.
double spot_weight(double z, double rec_const_ave, double deviation_fraction);

// The excited points of the (2n + 1)^3 grid (n = hkl_order), in grid order, with their screen
// positions in mm (camera constant cameraC in m) and weights; rec_const_ave and hkl_order are
// filled in too, the allowed and extinct sets are left empty. An order outside 1 to 10 gives no
// points.
Diffraction_Result excited_points(const Cell_Geometry& geometry, Whole hkl_order, double cameraC,
                                  double deviation_fraction);

// excited_points on the screen of a unit camera constant (lambda L = 1 nm mm): each spot's x
// and y are the turned reciprocal vector g = h a* + k b* + l c* across the beam, in nm^-1.
Diffraction_Result excited_points_nm_inv(const Cell_Geometry& geometry, Whole hkl_order,
                                         double deviation_fraction);

}  // namespace orlenta
