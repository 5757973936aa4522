// Reflection indices (h k l) and zone axes [u v w], with the zone law and the zone of two spots.
#pragma once

#include <numeric>
#include <optional>

namespace orlenta {

// A reflection (h k l): the reciprocal lattice vector h a* + k b* + l c*. Not reduced: (2 0 0)
// is the second order of (1 0 0).
struct Miller_Index {
  int h = 0;
  int k = 0;
  int l = 0;
  friend bool operator==(const Miller_Index&, const Miller_Index&) = default;
};

// A lattice direction [u v w]: the direct vector u a + v b + w c.
struct Zone_Axis {
  int u = 0;
  int v = 0;
  int w = 0;
  friend bool operator==(const Zone_Axis&, const Zone_Axis&) = default;
};

// The Weiss zone law's pairing: h u + k v + l w, zero when the reflection lies in the zone.
constexpr int zone_product(const Miller_Index& g, const Zone_Axis& z) {
  return g.h * z.u + g.k * z.v + g.l * z.w;
}

// The direction divided by the greatest common divisor of its components, keeping its sign;
// [0 0 0] stays as it is.
constexpr Zone_Axis lowest_terms(const Zone_Axis& z) {
  const int divisor = std::gcd(std::gcd(z.u, z.v), z.w);
  if (divisor == 0) {
    return z;
  }
  return {z.u / divisor, z.v / divisor, z.w / divisor};
}

// The integer cross product g1 x g2, not reduced: [k1 l2 - l1 k2, l1 h2 - h1 l2, h1 k2 - k1 h2].
// The reciprocal vectors' cross product is this direction's direct vector over the cell volume.
constexpr Zone_Axis cross(const Miller_Index& g1, const Miller_Index& g2) {
  return {g1.k * g2.l - g1.l * g2.k, g1.l * g2.h - g1.h * g2.l, g1.h * g2.k - g1.k * g2.h};
}

// The zone of two reflections, g1 x g2 in lowest terms: seen from the tip of [u v w] looking
// back to the origin, g2 lies counterclockwise from g1 (within 180 degrees). Nothing when the
// two are collinear or one is 0 0 0.
constexpr std::optional<Zone_Axis> zone_of(const Miller_Index& g1, const Miller_Index& g2) {
  const Zone_Axis z = cross(g1, g2);
  if (z == Zone_Axis{}) {
    return std::nullopt;
  }
  return lowest_terms(z);
}

}  // namespace orlenta
