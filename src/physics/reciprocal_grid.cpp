#include "physics/reciprocal_grid.h"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/units.h"
#include "crystal/crystal_catalogue.h"

namespace orlenta {

namespace {

// x' of the horizontal turn about z.
double turned_x(const Cell_Geometry& g, double x, double y) {
  return x * g.cos_rot_H + y * g.sin_rot_H;
}

// z'' of the vertical tilt about y, from x' and z' = z: the signed distance from the zero plane.
double tilted_z(const Cell_Geometry& g, double x_h, double z_h) {
  return x_h * g.sin_rot_V + z_h * g.cos_rot_V;
}

// The three components of a vector in the crystal frame, scaled (dimensionless).
struct Components {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

}  // namespace

Turned_Point turn_to_beam(const Cell_Geometry& geometry, double x, double y, double z) {
  const double x_h = turned_x(geometry, x, y);
  const double y_h = y * geometry.cos_rot_H - x * geometry.sin_rot_H;
  const double z_h = z;
  Turned_Point turned;
  turned.x = x_h * geometry.cos_rot_V - z_h * geometry.sin_rot_V;
  turned.y = y_h;
  turned.z = tilted_z(geometry, x_h, z_h);
  return turned;
}

Turned_Point turned_reciprocal_point(const Cell_Geometry& geometry, int h, int k, int l) {
  const double r_x = h * geometry.a_star_x + k * geometry.b_star_x + l * geometry.c_star_x;
  const double r_y = h * geometry.a_star_y + k * geometry.b_star_y + l * geometry.c_star_y;
  const double r_z = h * geometry.a_star_z + k * geometry.b_star_z + l * geometry.c_star_z;
  return turn_to_beam(geometry, r_x, r_y, r_z);
}

double spot_weight(double z, double rec_const_ave, double deviation_fraction) {
  if (deviation_fraction != 0) {
    const double t = rec_const_ave * deviation_fraction;
    // The test takes the magnitude, the weight the signed distance.
    return t > std::fabs(z) ? (t - z) / t : 0.0;
  }
  return std::fabs(z) < 1e-10 ? 1.0 : 0.0;
}

namespace {

// The excited points of the grid, each turned point placed on the screen by `place`.
template <typename Place>
Diffraction_Result placed_excited_points(const Cell_Geometry& geometry, Whole hkl_order,
                                         double deviation_fraction, const Place& place) {
  // A local copy lets the compiler keep the values in registers: writing the result cannot
  // alias them.
  const Cell_Geometry g = geometry;
  Diffraction_Result result;
  result.rec_const_ave = g.rec_const_ave;
  result.hkl_order = hkl_order;
  if (hkl_order < min_order || hkl_order > max_order) {
    return result;
  }
  const int n = static_cast<int>(hkl_order);
  const int size = 2 * n + 1;

  // Each component h a* + k b* + l c* is summed from the left, so h a* + k b* is shared by a
  // whole row of l and l c* by every row: the same products and sums as point by point.
  std::vector<Components> l_terms(static_cast<std::size_t>(size));
  for (int m = 0; m < size; ++m) {
    const int l = m - n;
    l_terms[static_cast<std::size_t>(m)] = {l * g.c_star_x, l * g.c_star_y, l * g.c_star_z};
  }
  for (int i = 0; i < size; ++i) {
    const int h = i - n;
    for (int j = 0; j < size; ++j) {
      const int k = j - n;
      const double hk_x = h * g.a_star_x + k * g.b_star_x;
      const double hk_y = h * g.a_star_y + k * g.b_star_y;
      const double hk_z = h * g.a_star_z + k * g.b_star_z;
      for (int m = 0; m < size; ++m) {
        const Components& l_term = l_terms[static_cast<std::size_t>(m)];
        const double r_x = hk_x + l_term.x;
        const double r_y = hk_y + l_term.y;
        const double r_z = hk_z + l_term.z;
        // Most points lie far from the zero plane: their distance alone rules them out.
        const double z = tilted_z(g, turned_x(g, r_x, r_y), r_z);
        const double weight = spot_weight(z, g.rec_const_ave, deviation_fraction);
        if (weight != 0) {
          const Turned_Point point = turn_to_beam(g, r_x, r_y, r_z);
          result.indices_all.push_back({i, j, m});
          const auto [x, y] = place(point);
          result.diff_spot_all.push_back({x, y, weight});
        }
      }
    }
  }
  return result;
}

}  // namespace

Diffraction_Result excited_points(const Cell_Geometry& geometry, Whole hkl_order, double cameraC,
                                  double deviation_fraction) {
  return placed_excited_points(
      geometry, hkl_order, deviation_fraction, [cameraC](const Turned_Point& p) {
        return std::pair{p.x * cameraC * mm_per_metre, p.y * cameraC * mm_per_metre};
      });
}

Diffraction_Result excited_points_nm_inv(const Cell_Geometry& geometry, Whole hkl_order,
                                         double deviation_fraction) {
  // A scaled point is lambda g: dividing by the wavelength gives g in nm^-1.
  const double lambda = geometry.wavelength;
  return placed_excited_points(geometry, hkl_order, deviation_fraction,
                               [lambda](const Turned_Point& p) {
                                 return std::pair{p.x / lambda, p.y / lambda};
                               });
}

}  // namespace orlenta
