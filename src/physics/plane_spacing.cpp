#include "physics/plane_spacing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orlenta {

namespace {

struct Vector {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// The length scaled by the largest component first, so that its square neither overflows
// nor vanishes below the smallest double.
double length(const Vector& v) {
  const double largest = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
  if (largest == 0 || !std::isfinite(largest)) {
    return largest;
  }
  const double x = v.x / largest;
  const double y = v.y / largest;
  const double z = v.z / largest;
  return largest * std::sqrt(x * x + y * y + z * z);
}

Vector scaled(const Vector& v, double factor) {
  return {v.x * factor, v.y * factor, v.z * factor};
}

Vector unit(const Vector& v) {
  return scaled(v, 1 / length(v));
}

Vector cross(const Vector& u, const Vector& v) {
  return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

double dot(const Vector& u, const Vector& v) {
  return u.x * v.x + u.y * v.y + u.z * v.z;
}

Vector sum(const Vector& u, const Vector& v) {
  return {u.x + v.x, u.y + v.y, u.z + v.z};
}

}  // namespace

double plane_spacing(const Cell_Geometry& geometry, int h, int k, int l) {
  const Vector a{geometry.a_x, geometry.a_y, geometry.a_z};
  const Vector b{geometry.b_x, geometry.b_y, geometry.b_z};
  const Vector c{geometry.c_x, geometry.c_y, geometry.c_z};
  const double a_length = length(a);
  const double b_length = length(b);
  const double c_length = length(c);
  // With unit edges the reciprocal vector of (h k l) is
  // (h/|a| (b x c) + k/|b| (c x a) + l/|c| (a x b)) / (a . (b x c)), all of unit vectors, so
  // that no product of three lengths is ever formed.
  const Vector ua = unit(a);
  const Vector ub = unit(b);
  const Vector uc = unit(c);
  const double unit_volume = std::fabs(dot(ua, cross(ub, uc)));
  const Vector g =
      sum(sum(scaled(cross(ub, uc), h / a_length), scaled(cross(uc, ua), k / b_length)),
          scaled(cross(ua, ub), l / c_length));
  const double g_length = length(g);
  if (g_length == 0) {
    return std::numeric_limits<double>::infinity();
  }
  return unit_volume / g_length;
}

}  // namespace orlenta
