/*
 * Turns the reciprocal lattice by the two tilt angles and collects the points that still get a
 * weight, and traces the circle in which the turned zero layer cuts the Ewald sphere. Both results
 * start from tilt_matrix and drop z after scaling x and y to mm, so the circle and the spots share
 * one screen frame. The tilt acts after the grid point has been turned onto the beam, since its
 * axes are those of the pattern.
 */
#include "physics/crystal_tilt.h"

#include <cmath>
#include <numbers>

#include "base/units.h"
#include "crystal/crystal_catalogue.h"

namespace orlenta {

namespace {

using Vector = std::array<double, 3>;

}  // namespace

// The turn about x acts first, then the one about the fixed y axis; swapping them gives another
// matrix. With x_deg = 90 and y_deg = 0 the point (0, 1, 0) goes to (0, 0, 1).
Tilt_Matrix tilt_matrix(const Crystal_Tilt& tilt) {
  const double cx = std::cos(radians(tilt.x_deg));
  const double sx = std::sin(radians(tilt.x_deg));
  const double cy = std::cos(radians(tilt.y_deg));
  const double sy = std::sin(radians(tilt.y_deg));
  // R_y R_x with R_x = [1 0 0; 0 cx -sx; 0 sx cx] and R_y = [cy 0 sy; 0 1 0; -sy 0 cy].
  return {{{cy, sy * sx, sy * cx}, {0.0, cx, -sx}, {-sy, cy * sx, cy * cx}}};
}

bool is_tilted(const Crystal_Tilt& tilt) {
  return tilt.x_deg != 0.0 || tilt.y_deg != 0.0;
}

Turned_Point apply_tilt(const Tilt_Matrix& rotation, const Turned_Point& point) {
  const Vector v = times(rotation, {point.x, point.y, point.z});
  return {v[0], v[1], v[2]};
}

Diffraction_Result tilted_excited_points(const Cell_Geometry& geometry, Whole hkl_order,
                                         double cameraC, double deviation_fraction,
                                         const Crystal_Tilt& tilt) {
  Diffraction_Result result;
  result.rec_const_ave = geometry.rec_const_ave;
  result.hkl_order = hkl_order;
  // Tested before the narrowing to int and the loops, which bounds the grid; the caller gets empty
  // lists with order and mean filled in.
  if (hkl_order < min_order || hkl_order > max_order) {
    return result;
  }
  const Tilt_Matrix rotation = tilt_matrix(tilt);
  const int n = static_cast<int>(hkl_order);
  for (int i = 0; i <= 2 * n; ++i) {
    for (int j = 0; j <= 2 * n; ++j) {
      for (int m = 0; m <= 2 * n; ++m) {
        const Turned_Point point =
            apply_tilt(rotation, turned_reciprocal_point(geometry, i - n, j - n, m - n));
        const double weight = spot_weight(point.z, geometry.rec_const_ave, deviation_fraction);
        if (weight != 0) {
          // Both lists grow together, so a row in one belongs to the same row in the other.
          result.indices_all.push_back({i, j, m});
          result.diff_spot_all.push_back(
              {point.x * cameraC * mm_per_metre, point.y * cameraC * mm_per_metre, weight});
        }
      }
    }
  }
  return result;
}

std::vector<Screen_Point> laue_circle(const Crystal_Tilt& tilt, double camera_length_m,
                                      int points) {
  if (!is_tilted(tilt) || points < 1) {
    return {};
  }
  // The zero layer's normal n; the circle's centre is the sphere's centre z projected onto the
  // layer, z - (z.n) n, and the circle runs through the origin.
  const Vector n = times(tilt_matrix(tilt), {0.0, 0.0, 1.0});
  // For x_deg = 30 and y_deg = 0, n is (0, -0.5, 0.866), the centre (0, 0.433, 0.25) and the
  // radius 0.5, the sine of the tilt.
  const Vector centre{-n[2] * n[0], -n[2] * n[1], 1.0 - n[2] * n[2]};
  const double radius =
      std::sqrt(centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2]);
  // A tilt can differ from zero yet be so small that the squares vanish. The negated test also
  // stops a radius that is not-a-number before the divisions below.
  if (!(radius > 0.0)) {
    return {};
  }
  // u runs from the origin to the centre and v = n x u is at right angles to it within the layer.
  // The circle therefore starts opposite the origin and meets the origin at t = pi.
  const Vector u{centre[0] / radius, centre[1] / radius, centre[2] / radius};
  const Vector v{n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
  const double scale = camera_length_m * mm_per_metre;
  std::vector<Screen_Point> circle;
  circle.reserve(static_cast<std::size_t>(points) + 1);
  for (int i = 0; i <= points; ++i) {
    // The remainder brings the last step back to angle 0, so the closing point equals the first
    // exactly, not merely to rounding.
    const double t = 2.0 * std::numbers::pi * (i % points) / points;
    const double x = centre[0] + radius * (std::cos(t) * u[0] + std::sin(t) * v[0]);
    const double y = centre[1] + radius * (std::cos(t) * u[1] + std::sin(t) * v[1]);
    circle.push_back({x * scale, y * scale});
  }
  return circle;
}

}  // namespace orlenta
