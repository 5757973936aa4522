// Laue classes and their point-group operations on reflection indices.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/number.h"
#include "base/result.h"
#include "crystal/miller_index.h"

namespace orlenta {

// A point-group operation on reflection indices: (h k l) -> M (h k l) as a column, M a whole
// matrix of determinant +1 or -1. A reflection's indices and its |g| stay related by the
// crystal's metric: M^T G* M = G*.
struct Index_Operation {
  std::array<std::array<int, 3>, 3> m{};
  friend bool operator==(const Index_Operation&, const Index_Operation&) = default;
};

Miller_Index apply(const Index_Operation& op, const Miller_Index& g);

// The eleven point groups with a centre of symmetry that diffraction intensities can show,
// on the axes the catalogue's lattice systems use: monoclinic with b unique, trigonal and
// hexagonal on a1, a2 (gamma = 120 degrees) and c, or on rhombohedral axes.
enum class Laue_Class {
  triclinic,                  // -1
  monoclinic,                 // 2/m, b unique
  orthorhombic,               // mmm
  tetragonal_low,             // 4/m
  tetragonal,                 // 4/mmm
  trigonal_low,               // -3, hexagonal axes
  trigonal_hexagonal_axes,    // -3m1: the 2-fold axes along a1, a2, a3, as the R lattice allows
  trigonal_low_rhombohedral,  // -3, rhombohedral axes
  trigonal_rhombohedral,      // -3m, rhombohedral axes (3-fold along [1 1 1])
  hexagonal_low,              // 6/m
  hexagonal,                  // 6/mmm
  cubic_low,                  // m-3
  cubic,                      // m-3m
};

// The Hermann-Mauguin symbol, e.g. "-3m1", "m-3m".
std::string_view laue_symbol(Laue_Class laue);

// The highest Laue class a lattice of the catalogue allows (the holohedry): -1, 2/m, mmm,
// 4/mmm, -3m1 on hexagonal axes or -3m on rhombohedral axes, 6/mmm, m-3m. Nothing for codes
// the catalogue does not know.
std::optional<Laue_Class> lattice_laue_class(Whole system_no, Whole bravais);

// All operations of the class, the identity first.
std::vector<Index_Operation> laue_operations(Laue_Class laue);

// No crystallographic point group has more operations.
inline constexpr std::size_t max_point_group_order = 48;

// The group the given operations generate, the identity first; the identity alone for none.
// A failure when they generate more than max_point_group_order operations (then they are no
// point group of a lattice).
Result<std::vector<Index_Operation>> group_closure(std::span<const Index_Operation> generators);

}  // namespace orlenta
