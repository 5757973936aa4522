// The crystal turned off its zone: the turn of its reciprocal lattice and the Laue circle.
#pragma once

#include <array>
#include <vector>

#include "physics/pattern_request.h"
#include "physics/reciprocal_grid.h"
#include "physics/rotation_matrix.h"

namespace orlenta {

// The rotation of a Crystal_Tilt in the pattern frame: R = R_y(y_deg) R_x(x_deg), rows first.
using Tilt_Matrix = Rotation_Matrix;

Tilt_Matrix tilt_matrix(const Crystal_Tilt& tilt);

// Whether the tilt turns the crystal at all.
bool is_tilted(const Crystal_Tilt& tilt);

// The point turned by the matrix; its z stays the signed distance from the zero plane.
Turned_Point apply_tilt(const Tilt_Matrix& rotation, const Turned_Point& point);

// excited_points of the crystal turned by `tilt`: each point of the grid turned onto the beam,
// then by the tilt, weighed by its distance from the zero plane and projected as there.
Diffraction_Result tilted_excited_points(const Cell_Geometry& geometry, Whole hkl_order,
                                         double cameraC, double deviation_fraction,
                                         const Crystal_Tilt& tilt);

// A point on the screen, mm.
struct Screen_Point {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const Screen_Point&, const Screen_Point&) = default;
};

// Where the Ewald sphere (radius 1 in scaled units, centred on +z, towards the source) cuts the
// crystal's zero-layer plane, projected onto the screen like the spots: `points` + 1 points
// round the circle, the last equal to the first, for a camera constant in m. Nothing without
// a tilt.
std::vector<Screen_Point> laue_circle(const Crystal_Tilt& tilt, double camera_length_m, int points);

}  // namespace orlenta
