/*
 * Sorts the excited points into allowed and extinct lists in one pass, keeping each index beside
 * its spot. The lists arrive by value, so the full set can be moved into the result once the loop
 * has read it.
 */
#include "physics/split_by_centring.h"

#include <algorithm>
#include <utility>

#include "physics/centring_masks.h"

namespace orlenta {

Diffraction_Result split_by_centring(std::vector<Grid_Position> indices_all,
                                     std::vector<Spot> diff_spot_all, Whole hkl_order,
                                     Whole bravais, double rec_const_ave) {
  const std::size_t rows = std::min(indices_all.size(), diff_spot_all.size());
  indices_all.resize(rows);
  diff_spot_all.resize(rows);

  Diffraction_Result result;
  result.hkl_order = hkl_order;
  result.rec_const_ave = rec_const_ave;
  result.indices.reserve(rows);
  result.diff_spot.reserve(rows);
  for (std::size_t row = 0; row < rows; ++row) {
    // Grid positions count from 0, so the order is needed to recover a Miller index: position 0 at
    // order 5 is -5.
    if (allowed_by_centring(bravais, indices_all[row], hkl_order)) {
      result.indices.push_back(indices_all[row]);
      result.diff_spot.push_back(diff_spot_all[row]);
    } else {
      result.indices_ext.push_back(indices_all[row]);
      result.diff_spot_ext.push_back(diff_spot_all[row]);
    }
  }
  result.indices_all = std::move(indices_all);
  result.diff_spot_all = std::move(diff_spot_all);
  return result;
}

}  // namespace orlenta
