// Check that a set of spots is symmetric through the origin.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "physics/diffraction_result.h"

namespace orlenta::test {

// Whether every point of a set has its opposite (-h, -k, -l) in the same set, at exactly
// (-x, -y), with the weights adding up to 2 within `weight_tolerance`.
inline ::testing::AssertionResult symmetric_through_origin(
    const std::vector<Grid_Position>& indices, const std::vector<Spot>& spots, Whole n,
    double weight_tolerance = 1e-12) {
  if (indices.size() != spots.size()) {
    return ::testing::AssertionFailure() << "rows not aligned";
  }
  std::map<std::array<Whole, 3>, Spot> by_position;
  for (std::size_t row = 0; row < indices.size(); ++row) {
    by_position[{indices[row].i, indices[row].j, indices[row].m}] = spots[row];
  }
  for (const auto& [position, spot] : by_position) {
    const auto opposite =
        by_position.find({2 * n - position[0], 2 * n - position[1], 2 * n - position[2]});
    if (opposite == by_position.end()) {
      return ::testing::AssertionFailure()
             << "no opposite of " << position[0] << " " << position[1] << " " << position[2];
    }
    const Spot& other = opposite->second;
    if (other.x != -spot.x || other.y != -spot.y ||
        std::fabs(other.weight + spot.weight - 2) > weight_tolerance) {
      return ::testing::AssertionFailure()
             << "opposite of " << position[0] << " " << position[1] << " " << position[2] << " at ("
             << other.x << ", " << other.y << ") weight " << other.weight << " against (" << spot.x
             << ", " << spot.y << ") weight " << spot.weight;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace orlenta::test
