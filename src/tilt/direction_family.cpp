/*
 * Obtains a crystal's symmetry operations and uses them to pick one representative among
 * equivalent directions. Equivalent directions get the same name only if the operations passed in
 * form a complete group, which is why explicitly given ones are closed first.
 */
#include "tilt/direction_family.h"

#include <array>
#include <string>

namespace orlenta {
namespace {

using Key = std::array<int, 4>;

// Smaller keys win: fewest negative indices first, then the largest w, v and u. Among [1 0 0], [0
// 1 0] and [0 0 1] this picks [0 0 1].
Key family_key(const Zone_Axis& z) {
  return {(z.u < 0) + (z.v < 0) + (z.w < 0), -z.w, -z.v, -z.u};
}

}  // namespace

Result<std::vector<Index_Operation>> crystal_laue_group(const Indexing_Crystal& crystal) {
  if (!crystal.laue_operations.empty()) {
    return group_closure(crystal.laue_operations);
  }
  const std::optional<Laue_Class> laue = lattice_laue_class(crystal.system_no, crystal.bravais);
  if (!laue) {
    return failure("no lattice system " + std::to_string(crystal.system_no) + " with lattice " +
                   std::to_string(crystal.bravais));
  }
  return laue_operations(*laue);
}

Zone_Axis apply_to_direction(const Index_Operation& op, const Zone_Axis& z) {
  // M has determinant +-1, so M^-T is its cofactor matrix over the determinant.
  const auto& m = op.m;
  // The cyclic indices already include the cofactor's sign, so no alternating factor is needed.
  const auto cofactor = [&m](int i, int j) {
    const int r0 = (i + 1) % 3;
    const int r1 = (i + 2) % 3;
    const int c0 = (j + 1) % 3;
    const int c1 = (j + 2) % 3;
    return m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
  };
  const int determinant =
      m[0][0] * cofactor(0, 0) + m[0][1] * cofactor(0, 1) + m[0][2] * cofactor(0, 2);
  const std::array<int, 3> x{z.u, z.v, z.w};
  std::array<int, 3> image{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      image[i] += cofactor(i, j) * x[j];
    }
    // Multiplying equals dividing for a determinant of +-1, and keeps the arithmetic in integers.
    image[i] *= determinant;
  }
  return {image[0], image[1], image[2]};
}

Zone_Axis family_name(std::span<const Index_Operation> group, const Zone_Axis& z) {
  Zone_Axis best = z;
  for (const Index_Operation& op : group) {
    const Zone_Axis image = apply_to_direction(op, z);
    if (family_key(image) < family_key(best)) {
      best = image;
    }
  }
  return best;
}

}  // namespace orlenta
