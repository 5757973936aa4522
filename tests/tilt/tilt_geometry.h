// Rotation matrices and a crystal's orientation built in the tests, apart from the tilt library.
#pragma once

#include <array>
#include <cmath>
#include <numbers>

#include "cartesian_cell.h"
#include "crystal/miller_index.h"

namespace orlenta::test {

using Matrix = std::array<Vector, 3>;  // rows

inline double to_radians(double deg) {
  return deg * std::numbers::pi / 180;
}

inline double to_degrees(double rad) {
  return rad * 180 / std::numbers::pi;
}

inline Vector scaled(const Vector& x, double s) {
  return {x[0] * s, x[1] * s, x[2] * s};
}

inline Vector unit(const Vector& x) {
  return scaled(x, 1 / norm(x));
}

inline Vector times(const Matrix& m, const Vector& x) {
  return {dot_product(m[0], x), dot_product(m[1], x), dot_product(m[2], x)};
}

inline Matrix times(const Matrix& m, const Matrix& n) {
  Matrix product{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) {
        product[i][j] += m[i][k] * n[k][j];
      }
    }
  }
  return product;
}

inline Matrix transposed(const Matrix& m) {
  Matrix t{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      t[i][j] = m[j][i];
    }
  }
  return t;
}

// Rodrigues: a right-handed turn by `deg` about the unit vector `n`.
inline Matrix rotation(const Vector& n, double deg) {
  const double c = std::cos(to_radians(deg));
  const double s = std::sin(to_radians(deg));
  Matrix r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r[i][j] = (1 - c) * n[i] * n[j] + (i == j ? c : 0);
    }
  }
  r[0][1] -= s * n[2];
  r[0][2] += s * n[1];
  r[1][0] += s * n[2];
  r[1][2] -= s * n[0];
  r[2][0] -= s * n[1];
  r[2][1] += s * n[0];
  return r;
}

// The pattern seen now: its zone and one spot's direction, degrees from +x.
struct Seen {
  Zone_Axis zone;
  Miller_Index spot;
  double spot_angle = 0;
};

// A holder as the tests see it: the alpha axis at phi from +x in the screen plane, beta at
// phi + 90 riding on it, each angle times its sign.
struct Test_Holder {
  double phi = 0;
  int alpha_sign = 1;
  int beta_sign = 1;

  Matrix turn(double alpha, double beta) const {
    const Vector a{std::cos(to_radians(phi)), std::sin(to_radians(phi)), 0};
    const Vector b{-std::sin(to_radians(phi)), std::cos(to_radians(phi)), 0};
    return times(rotation(a, alpha_sign * alpha), rotation(b, beta_sign * beta));
  }
};

// The rotation from the Cartesian cell's frame to the screen frame that puts `zone` on +z and
// `spot` at `angle` degrees from +x: rows are the images of x, y, z written in the cell frame.
inline Matrix seen_along(const Cartesian_Cell& cell, const Zone_Axis& zone,
                         const Miller_Index& spot, double angle) {
  const Vector t = unit(cell.t(zone));
  const Vector g = unit(cell.g(spot));
  const Vector across = cross_product(t, g);
  const double c = std::cos(to_radians(angle));
  const double s = std::sin(to_radians(angle));
  // Screen x = cos g - sin (t x g), screen y = sin g + cos (t x g).
  return {Vector{c * g[0] - s * across[0], c * g[1] - s * across[1], c * g[2] - s * across[2]},
          Vector{s * g[0] + c * across[0], s * g[1] + c * across[1], s * g[2] + c * across[2]}, t};
}

// The angle of a screen direction from the beam direction +z, degrees.
inline double off_beam(const Vector& x) {
  return to_degrees(std::atan2(std::hypot(x[0], x[1]), x[2]));
}

}  // namespace orlenta::test
