// Cell built in Cartesian space, independent of any metric tensor, and random cells.
#pragma once

#include <array>
#include <cmath>
#include <numbers>
#include <random>

#include "crystal/miller_index.h"
#include "crystal/unit_cell.h"

namespace orlenta::test {

using Vector = std::array<double, 3>;

inline Vector cross_product(const Vector& x, const Vector& y) {
  return {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
}

inline double dot_product(const Vector& x, const Vector& y) {
  return x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
}

inline double norm(const Vector& x) {
  return std::sqrt(dot_product(x, x));
}

// A cell built in Cartesian space, independently of any metric tensor: a along x, b in the
// x-y plane, c from its angles to a and b; the reciprocal vectors by cross products over the
// volume (nm^-1).
struct Cartesian_Cell {
  Vector a, b, c;
  Vector a_star, b_star, c_star;

  explicit Cartesian_Cell(const Unit_Cell& cell) {
    const double to_radians = std::numbers::pi / 180;
    const double ca = std::cos(cell.alpha * to_radians);
    const double cb = std::cos(cell.beta * to_radians);
    const double cg = std::cos(cell.gamma * to_radians);
    const double sg = std::sin(cell.gamma * to_radians);
    a = {cell.a, 0, 0};
    b = {cell.b * cg, cell.b * sg, 0};
    const double cx = cell.c * cb;
    const double cy = cell.c * (ca - cb * cg) / sg;
    c = {cx, cy, std::sqrt(cell.c * cell.c - cx * cx - cy * cy)};
    const double volume = dot_product(a, cross_product(b, c));
    const auto scaled = [volume](const Vector& x) {
      return Vector{x[0] / volume, x[1] / volume, x[2] / volume};
    };
    a_star = scaled(cross_product(b, c));
    b_star = scaled(cross_product(c, a));
    c_star = scaled(cross_product(a, b));
  }

  Vector g(const Miller_Index& m) const {
    Vector v{};
    for (int i = 0; i < 3; ++i) {
      v[i] = m.h * a_star[i] + m.k * b_star[i] + m.l * c_star[i];
    }
    return v;
  }

  Vector t(const Zone_Axis& z) const {
    Vector v{};
    for (int i = 0; i < 3; ++i) {
      v[i] = z.u * a[i] + z.v * b[i] + z.w * c[i];
    }
    return v;
  }

  // The angle between two reflections, degrees, by the arc cosine of the Cartesian vectors.
  double angle(const Miller_Index& g1, const Miller_Index& g2) const {
    const Vector x = g(g1);
    const Vector y = g(g2);
    return std::acos(dot_product(x, y) / (norm(x) * norm(y))) * 180 / std::numbers::pi;
  }
};

// Draws a random cell of a lattice system's shape: lengths 0.3 to 1.2 nm, the free angles
// away from the values that would give a cell of a higher system (rhombohedral angles far
// from 60, 90 and 109.47 degrees, where the lattice is cubic).
class Cell_Maker {
 public:
  explicit Cell_Maker(unsigned seed) : engine_(seed) {}

  double length() { return std::uniform_real_distribution<double>(0.3, 1.2)(engine_); }
  double angle(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(engine_);
  }

  Unit_Cell triclinic() {
    while (true) {
      Unit_Cell cell{length(), length(), length(), angle(60, 120), angle(60, 120), angle(60, 120)};
      const Cartesian_Cell probe(cell);
      if (probe.c[2] > 0.2 * cell.c) {
        return cell;
      }
    }
  }
  Unit_Cell monoclinic() { return {length(), length(), length(), 90, angle(95, 125), 90}; }
  Unit_Cell orthorhombic() { return {length(), length(), length(), 90, 90, 90}; }
  Unit_Cell tetragonal() {
    const double a = length();
    return {a, a, length(), 90, 90, 90};
  }
  Unit_Cell hexagonal() {
    const double a = length();
    return {a, a, length(), 90, 90, 120};
  }
  Unit_Cell rhombohedral() {
    const double a = length();
    const double alpha = angle(0, 1) < 0.5 ? angle(66, 84) : angle(96, 104);
    return {a, a, a, alpha, alpha, alpha};
  }
  Unit_Cell cubic() {
    const double a = length();
    return {a, a, a, 90, 90, 90};
  }

  std::mt19937& engine() { return engine_; }

 private:
  std::mt19937 engine_;
};

}  // namespace orlenta::test
