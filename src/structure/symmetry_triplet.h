// Symmetry operations written as x,y,z triplets, the way CIF symmetry loops write them.
#pragma once

#include <string_view>

#include "base/result.h"
#include "structure/space_group.h"

namespace orlenta {

// A translation written as a decimal ("z+.5", "x+0.3333") is the nearest multiple of 1/24
// when it lies within this fraction of the cell of it.
inline constexpr double decimal_translation_tolerance = 1e-3;

// The operation of one triplet ("-x+1/2,y,-z", "X,Y,Z+.5", "0.5+x-y,-y,z"): signed terms of x, y
// and z and translations as fractions or decimals, the translation wrapped into [0, 1). Fails on
// a triplet that is not a crystallographic operation: coefficients other than 0 and +-1, a
// rotation of determinant other than +-1, a translation that is no multiple of 1/24.
Result<Symmetry_Operation> parse_symmetry_triplet(std::string_view triplet);

}  // namespace orlenta
