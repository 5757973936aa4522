// A 3 x 3 rotation of the pattern frame and its product with a vector.
#pragma once

#include <array>
#include <cstddef>

namespace orlenta {

using Rotation_Matrix = std::array<std::array<double, 3>, 3>;

inline std::array<double, 3> times(const Rotation_Matrix& m, const std::array<double, 3>& v) {
  std::array<double, 3> out{};
  for (std::size_t row = 0; row < 3; ++row) {
    out[row] = m[row][0] * v[0] + m[row][1] * v[1] + m[row][2] * v[2];
  }
  return out;
}

}  // namespace orlenta
