// Spots of one pass on the screen (mm) with their reciprocal-grid positions.
#pragma once

#include <string>
#include <vector>

#include "base/number.h"
#include "crystal/miller_index.h"

namespace orlenta {

// A position in the (2n + 1)^3 reciprocal grid, each index 0..2n; Miller index = position - n.
struct Grid_Position {
  int i = 0;
  int j = 0;
  int m = 0;
  friend bool operator==(const Grid_Position&, const Grid_Position&) = default;
};

// The reflection at a position of the (2n + 1)^3 grid of a pass of order n.
constexpr Miller_Index miller_of(const Grid_Position& p, Whole n) {
  return {static_cast<int>(p.i - n), static_cast<int>(p.j - n), static_cast<int>(p.m - n)};
}

// A spot on the screen: x and y in mm, weight strictly between 0 and 2 (1 on the zero plane).
struct Spot {
  double x = 0.0;
  double y = 0.0;
  double weight = 0.0;
  friend bool operator==(const Spot&, const Spot&) = default;
};

// The spots of one pass, as row-aligned lists in grid order.
struct Diffraction_Result {
  std::vector<Grid_Position> indices_all;  // excited points
  std::vector<Spot> diff_spot_all;
  std::vector<Grid_Position> indices;  // allowed by the lattice centring
  std::vector<Spot> diff_spot;
  std::vector<Grid_Position> indices_ext;  // extinct by the lattice centring
  std::vector<Spot> diff_spot_ext;
  double rec_const_ave = 0.0;  // mean scaled reciprocal length (dimensionless)
  Whole hkl_order = 0;         // n of this pass

  // Empty when the pattern was computed; otherwise a short reason why the state admits no
  // pattern (for example an order beyond 1..10 or angles that form no cell), and every set is
  // empty.
  std::string failure;
};

}  // namespace orlenta
