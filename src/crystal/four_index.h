// Four-index (Miller-Bravais) notation of reflections and directions on hexagonal axes.
#pragma once

#include "base/result.h"
#include "crystal/miller_index.h"

namespace orlenta {

// Miller-Bravais indices of a reflection of a hexagonal cell (a = b, gamma = 120 degrees):
// (h k i l) with the redundant i = -(h + k).
struct Miller_Bravais_Index {
  int h = 0;
  int k = 0;
  int i = 0;
  int l = 0;
  friend bool operator==(const Miller_Bravais_Index&, const Miller_Bravais_Index&) = default;
};

// A direction on the four hexagonal axes a1, a2, a3 = -(a1 + a2), c: [u v t w] with
// t = -(u + v).
struct Four_Index_Direction {
  int u = 0;
  int v = 0;
  int t = 0;
  int w = 0;
  friend bool operator==(const Four_Index_Direction&, const Four_Index_Direction&) = default;
};

// (h k l) -> (h k -(h + k) l); orders are kept, nothing is reduced.
Miller_Bravais_Index four_index(const Miller_Index& g);

// (h k i l) -> (h k l); a failure unless i = -(h + k).
Result<Miller_Index> three_index(const Miller_Bravais_Index& g);

// [U V W] -> [u v t w] with u = (2U - V) / 3, v = (2V - U) / 3, t = -(u + v), w = W, scaled
// by 3 and reduced to lowest terms in whole numbers: [1 0 0] -> [2 -1 -1 0].
Four_Index_Direction four_index(const Zone_Axis& z);

// [u v t w] -> [U V W] = [u - t, v - t, w] in lowest terms; a failure unless t = -(u + v).
Result<Zone_Axis> three_index(const Four_Index_Direction& z);

}  // namespace orlenta
