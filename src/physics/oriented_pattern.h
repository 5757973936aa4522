// The pattern of a crystal in any orientation, given as a rotation matrix.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "base/number.h"
#include "physics/cell_geometry.h"
#include "physics/compute_pattern.h"
#include "physics/diffraction_result.h"
#include "physics/pattern_request.h"
#include "physics/rotation_matrix.h"

namespace orlenta {

// A rotation from the crystal frame of Cell_Geometry (x along a, y in the a-b plane) to the
// pattern frame (x and y across the screen in mm, z along the beam): v_pattern = O v_crystal,
// O[row][column]. Row 2 is the beam direction in the crystal frame, rows 0 and 1 the screen's
// x and y axes.
using Orientation_Matrix = Rotation_Matrix;

// How far each element of O O^T may lie from the identity, and det O from 1.
inline constexpr double orientation_tolerance = 1e-6;

// Why `orientation` is no proper rotation: an element that is not finite, rows that are not
// orthonormal within the tolerance, or a reflection. Nothing for a rotation.
std::optional<std::string> orientation_refusal(const Orientation_Matrix& orientation);

// The excited points of the (2n + 1)^3 grid for the crystal turned by `orientation`: each
// point's signed distance from the zero plane is its z in the pattern frame, weighed by the
// deviation rule of spot_weight and projected as excited_points projects (camera constant
// cameraC in m). An order outside 1 to 10 gives no points.
Diffraction_Result oriented_excited_points(const Cell_Geometry& geometry, Whole hkl_order,
                                           double cameraC, double deviation_fraction,
                                           const Orientation_Matrix& orientation);

// compute_pattern for the crystal turned by `orientation` in place of the request's zone and
// tilt, which are not used; a matrix that is no rotation gives an empty result with the reason.
Pattern_Computation compute_oriented_pattern(const Pattern_Request& request,
                                             const Orientation_Matrix& orientation);

}  // namespace orlenta
