#include "physics/plane_spacing.h"

#include <cmath>
#include <limits>

namespace orlenta {

double plane_spacing(const Cell_Geometry& geometry, int h, int k, int l) {
  const double x = h * geometry.a_star_x + k * geometry.b_star_x + l * geometry.c_star_x;
  const double y = h * geometry.a_star_y + k * geometry.b_star_y + l * geometry.c_star_y;
  const double z = h * geometry.a_star_z + k * geometry.b_star_z + l * geometry.c_star_z;
  const double length = std::sqrt(x * x + y * y + z * z);
  if (length == 0) {
    return std::numeric_limits<double>::infinity();
  }
  return geometry.wavelength / length;
}

}  // namespace orlenta
