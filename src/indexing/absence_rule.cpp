#include "indexing/absence_rule.h"

#include <cstdlib>

#include "physics/centring_masks.h"

namespace orlenta {

Absence_Rule centring_absence(Whole bravais) {
  // The centring tests read grid positions of an order n (index + n, never negative); the
  // order is chosen per reflection, so any index is allowed.
  return [bravais](int h, int k, int l) {
    const int n = std::abs(h) + std::abs(k) + std::abs(l);
    return !allowed_by_centring(bravais, Grid_Position{h + n, k + n, l + n}, n);
  };
}

}  // namespace orlenta
