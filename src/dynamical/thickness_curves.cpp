/*
 * Samples a solved system at even thickness steps and gathers the intensities of the requested
 * beams into curves.
 */
#include "dynamical/thickness_curves.h"

#include <algorithm>
#include <optional>

namespace orlenta {

Thickness_Curves thickness_curves(const Bloch_Solution& solution,
                                  const std::vector<Miller_Index>& indices, double max_nm,
                                  std::size_t samples) {
  Thickness_Curves out;
  std::vector<std::size_t> rows;
  for (const Miller_Index& index : indices) {
    // rows and out.curves grow together, so rows[c] is the beam of curves[c]; an index given twice
    // gets two curves.
    if (const std::optional<std::size_t> row = solution.beam_row(index)) {
      rows.push_back(*row);
      out.curves.push_back({index, {}});
    }
  }
  // Two samples at least keep the divisor count - 1 above 0. With max_nm 100 and 5 samples, t runs
  // 0, 25, 50, 75, 100.
  const std::size_t count = std::max<std::size_t>(samples, 2);
  std::vector<double> all;
  for (std::size_t i = 0; i < count; ++i) {
    const double t = max_nm * static_cast<double>(i) / static_cast<double>(count - 1);
    out.thickness_nm.push_back(t);
    solution.intensities_at(t, all);
    for (std::size_t c = 0; c < rows.size(); ++c) {
      out.curves[c].intensity.push_back(all[rows[c]]);
    }
  }
  return out;
}

}  // namespace orlenta
