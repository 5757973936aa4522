/*
 * Computes a pattern for a crystal placed by a free rotation matrix instead of a zone and a tilt.
 * The matrix is checked first; then the request, with zone and tilt neutralised, goes through
 * compute_pattern_with, which calls back for the excited points and applies its usual checks and
 * centring split. The matrix takes crystal-frame vectors straight into the pattern frame, so the
 * beam turns of the geometry are not used.
 */
#include "physics/oriented_pattern.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "base/units.h"
#include "crystal/crystal_catalogue.h"
#include "physics/reciprocal_grid.h"

namespace orlenta {

namespace {

using Vector = std::array<double, 3>;

// Expanded along the first row. For orthonormal rows the value is +1 or -1 up to rounding, which
// is what lets the caller tell a rotation from a reflection.
double determinant(const Orientation_Matrix& o) {
  return o[0][0] * (o[1][1] * o[2][2] - o[1][2] * o[2][1]) -
         o[0][1] * (o[1][0] * o[2][2] - o[1][2] * o[2][0]) +
         o[0][2] * (o[1][0] * o[2][1] - o[1][1] * o[2][0]);
}

}  // namespace

std::optional<std::string> orientation_refusal(const Orientation_Matrix& orientation) {
  // This has to come first: a product that is not-a-number compares false with the tolerance and
  // would slip through the tests below.
  for (const auto& row : orientation) {
    for (const double element : row) {
      if (!std::isfinite(element)) {
        return "the orientation has an element that is not finite";
      }
    }
  }
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      const Vector& p = orientation[i];
      // For i == j the product is the squared length of a row and must be near 1; for two
      // different rows it must be near 0.
      const Vector& q = orientation[j];
      const double product = p[0] * q[0] + p[1] * q[1] + p[2] * q[2];
      if (std::fabs(product - (i == j ? 1.0 : 0.0)) > orientation_tolerance) {
        return "the orientation is not a rotation: its rows are not orthonormal";
      }
    }
  }
  // The row tests cannot see handedness: rows (1, 0, 0), (0, 1, 0), (0, 0, -1) pass them, yet the
  // determinant is -1.
  if (std::fabs(determinant(orientation) - 1.0) > orientation_tolerance) {
    return "the orientation is not a rotation: its determinant is -1, a reflection";
  }
  return std::nullopt;
}

Diffraction_Result oriented_excited_points(const Cell_Geometry& geometry, Whole hkl_order,
                                           double cameraC, double deviation_fraction,
                                           const Orientation_Matrix& orientation) {
  Diffraction_Result result;
  result.rec_const_ave = geometry.rec_const_ave;
  result.hkl_order = hkl_order;
  // An order out of range yields no points, but the order and mean stay set for the caller.
  if (hkl_order < min_order || hkl_order > max_order) {
    return result;
  }
  // The reciprocal vectors in the pattern frame; each point is summed from them.
  const Vector a = times(orientation, {geometry.a_star_x, geometry.a_star_y, geometry.a_star_z});
  // Turning the three basis vectors once replaces a matrix product at each grid point, since a
  // rotation of h a* + k b* + l c* is the same sum of the turned vectors.
  const Vector b = times(orientation, {geometry.b_star_x, geometry.b_star_y, geometry.b_star_z});
  const Vector c = times(orientation, {geometry.c_star_x, geometry.c_star_y, geometry.c_star_z});
  const double to_mm = cameraC * mm_per_metre;
  const int n = static_cast<int>(hkl_order);
  for (int i = 0; i <= 2 * n; ++i) {
    const int h = i - n;
    for (int j = 0; j <= 2 * n; ++j) {
      const int k = j - n;
      // The part of z that does not depend on l is fixed for the inner loop.
      const double hk_z = h * a[2] + k * b[2];
      for (int m = 0; m <= 2 * n; ++m) {
        const int l = m - n;
        const double z = hk_z + l * c[2];
        const double weight = spot_weight(z, geometry.rec_const_ave, deviation_fraction);
        // z alone decides the weight, so x and y are worked out just for points that give a spot.
        if (weight != 0) {
          const double x = h * a[0] + k * b[0] + l * c[0];
          const double y = h * a[1] + k * b[1] + l * c[1];
          result.indices_all.push_back({i, j, m});
          result.diff_spot_all.push_back({x * to_mm, y * to_mm, weight});
        }
      }
    }
  }
  return result;
}

Pattern_Computation compute_oriented_pattern(const Pattern_Request& request,
                                             const Orientation_Matrix& orientation) {
  // The beam of the geometry is left along the crystal's z; the matrix alone turns the lattice.
  Pattern_Request along_z = request;
  // Zone and tilt are overwritten before the request is checked, so whatever the caller left in
  // them can neither turn the lattice nor cause a refusal.
  along_z.zone = Beam_Direction{0, 0, 1};
  along_z.tilt = Crystal_Tilt{};
  // Checked ahead of the request's own rules, so when both are at fault the orientation's reason
  // is the one reported. The geometry then stays at its zeros.
  if (std::optional<std::string> refusal = orientation_refusal(orientation)) {
    Pattern_Computation pass;
    pass.result.hkl_order = request.order;
    pass.result.failure = std::move(*refusal);
    return pass;
  }
  // Zone and tilt play no part in the callback. It holds along_z and the matrix by reference,
  // which is enough because it is called before this function returns.
  return compute_pattern_with(along_z, [&](const Cell_Geometry& geometry) {
    return oriented_excited_points(geometry, along_z.order, along_z.camera_length_m,
                                   along_z.deviation, orientation);
  });
}

}  // namespace orlenta
