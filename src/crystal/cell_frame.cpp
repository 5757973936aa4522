#include "crystal/cell_frame.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/units.h"
#include "crystal/snap_component.h"

namespace orlenta {

namespace {

// The length scaled by the largest component first, so that its square neither overflows
// nor vanishes below the smallest double.
double length(const Frame_Vector& v) {
  const double largest = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
  if (largest == 0 || !std::isfinite(largest)) {
    return largest;
  }
  const double x = v.x / largest;
  const double y = v.y / largest;
  const double z = v.z / largest;
  return largest * std::sqrt(x * x + y * y + z * z);
}

Frame_Vector scaled(const Frame_Vector& v, double factor) {
  return {v.x * factor, v.y * factor, v.z * factor};
}

Frame_Vector unit(const Frame_Vector& v) {
  return scaled(v, 1 / length(v));
}

Frame_Vector cross(const Frame_Vector& u, const Frame_Vector& v) {
  return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

double dot(const Frame_Vector& u, const Frame_Vector& v) {
  return u.x * v.x + u.y * v.y + u.z * v.z;
}

Frame_Vector sum(const Frame_Vector& u, const Frame_Vector& v) {
  return {u.x + v.x, u.y + v.y, u.z + v.z};
}

}  // namespace

Cell_Frame cell_frame(const Unit_Cell& cell, double snap_below) {
  const auto snap = [snap_below](double component) {
    return snap_component(component, snap_below);
  };
  const double alpha = radians(cell.alpha);
  const double beta = radians(cell.beta);
  const double gamma = radians(cell.gamma);
  const double cos_alpha = std::cos(alpha);
  const double cos_beta = std::cos(beta);
  const double sin_gamma = std::sin(gamma);
  const double cos_gamma = std::cos(gamma);

  Cell_Frame frame;
  frame.a = {cell.a, 0, 0};
  frame.b = {snap(cell.b * cos_gamma), snap(cell.b * sin_gamma), 0};
  frame.c.x = snap(cell.c * cos_beta);
  frame.c.y = snap(cell.c * (cos_alpha - cos_beta * cos_gamma) / sin_gamma);
  frame.c.z = snap(std::sqrt(cell.c * cell.c - frame.c.x * frame.c.x - frame.c.y * frame.c.y));
  return frame;
}

Spacing_Basis spacing_basis(const Cell_Frame& frame) {
  // With unit edges the reciprocal vector of (h k l) is
  // (h/|a| (b x c) + k/|b| (c x a) + l/|c| (a x b)) / (a . (b x c)), all of unit vectors, so
  // that no product of three lengths is ever formed.
  Spacing_Basis basis;
  basis.a_length = length(frame.a);
  basis.b_length = length(frame.b);
  basis.c_length = length(frame.c);
  const Frame_Vector ua = unit(frame.a);
  const Frame_Vector ub = unit(frame.b);
  const Frame_Vector uc = unit(frame.c);
  basis.bc = cross(ub, uc);
  basis.ca = cross(uc, ua);
  basis.ab = cross(ua, ub);
  basis.unit_volume = std::fabs(dot(ua, basis.bc));
  return basis;
}

double plane_spacing(const Spacing_Basis& basis, int h, int k, int l) {
  const Frame_Vector g =
      sum(sum(scaled(basis.bc, h / basis.a_length), scaled(basis.ca, k / basis.b_length)),
          scaled(basis.ab, l / basis.c_length));
  const double g_length = length(g);
  if (g_length == 0) {
    return std::numeric_limits<double>::infinity();
  }
  return basis.unit_volume / g_length;
}

double plane_spacing(const Cell_Frame& frame, int h, int k, int l) {
  return plane_spacing(spacing_basis(frame), h, k, l);
}

}  // namespace orlenta
