/*
 * Converts reflections and directions between three and four indices in whole numbers, checking
 * the redundant index on the way back.
 */
#include "crystal/four_index.h"

#include <numeric>
#include <string>

namespace orlenta {

Miller_Bravais_Index four_index(const Miller_Index& g) {
  return {g.h, g.k, -(g.h + g.k), g.l};
}

Result<Miller_Index> three_index(const Miller_Bravais_Index& g) {
  if (g.i != -(g.h + g.k)) {
    return failure("i must be -(h + k) = " + std::to_string(-(g.h + g.k)) + ", not " +
                   std::to_string(g.i));
  }
  return Miller_Index{g.h, g.k, g.l};
}

Four_Index_Direction four_index(const Zone_Axis& z) {
  const int u = 2 * z.u - z.v;
  const int v = 2 * z.v - z.u;
  const int t = -(u + v);
  const int w = 3 * z.w;
  // For [0 0 1] the four values are 0, 0, 0, 3, so the divisor 3 gives [0 0 0 1]. The divisor is 0
  // only for the zero axis, which must return before the division.
  const int divisor = std::gcd(std::gcd(u, v), std::gcd(t, w));
  if (divisor == 0) {
    return {};
  }
  return {u / divisor, v / divisor, t / divisor, w / divisor};
}

Result<Zone_Axis> three_index(const Four_Index_Direction& z) {
  if (z.t != -(z.u + z.v)) {
    return failure("t must be -(u + v) = " + std::to_string(-(z.u + z.v)) + ", not " +
                   std::to_string(z.t));
  }
  // [2 -1 -1 0] gives 3, 0, 0, which reduces to [1 0 0].
  return lowest_terms(Zone_Axis{z.u - z.t, z.v - z.t, z.w});
}

}  // namespace orlenta
