/*
 * Classifies and weighs the spots of a computed pattern against a crystal structure in two passes
 * over the rows. The first records absences and |F|, finds the strongest |F|^2 and marks the
 * allowed spots of the zero layer. The second needs that maximum and the complete layer, so the
 * two cannot be merged: it scales the intensities and looks for pairs of marked spots that add up
 * to a symmetry-absent one.
 */
#include "structure/pattern_annotation.h"

#include <algorithm>
#include <complex>

#include "crystal/crystal_catalogue.h"

namespace orlenta {

void annotate_pattern(const Diffraction_Result& result, const std::array<Whole, 3>& beam,
                      const Structure_Factor_Model& factors, const Absence_Rules& rules,
                      Pattern_Annotation& out) {
  // A refused pass has no spots, and its order may lie beyond the grid's range.
  const bool computed =
      result.failure.empty() && result.hkl_order >= min_order && result.hkl_order <= max_order;
  const std::size_t rows = computed ? result.indices_all.size() : 0;
  const auto n = computed ? static_cast<int>(result.hkl_order) : 0;
  const int side = 2 * n + 1;
  out.f_abs.assign(rows, 0.0);
  out.intensity.assign(rows, 0.0);
  out.absence.assign(rows, Absence::allowed);
  out.double_diffraction.assign(rows, 0);
  out.allowed_zero_layer.assign(static_cast<std::size_t>(side) * side * side, 0);
  out.allowed_zero_list.clear();

  // Row-major place of a grid position: for n = 2 (side 5), the reflection 1 0 -1 sits at (3, 2,
  // 1) and lands on (3 * 5 + 2) * 5 + 1 = 86.
  const auto grid_index = [side](int i, int j, int m) {
    return (static_cast<std::size_t>(i) * side + static_cast<std::size_t>(j)) * side +
           static_cast<std::size_t>(m);
  };
  const auto in_zero_layer = [&beam](int h, int k, int l) {
    return h * beam[0] + k * beam[1] + l * beam[2] == 0;
  };

  double max_squared = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    const Grid_Position& p = result.indices_all[r];
    const int h = p.i - n;
    const int k = p.j - n;
    const int l = p.m - n;
    const Absence absence = rules.classify(h, k, l);
    out.absence[r] = absence;
    if (absence != Absence::allowed) {
      continue;
    }
    out.f_abs[r] = std::abs(factors(h, k, l));
    const bool direct_beam = h == 0 && k == 0 && l == 0;
    if (!direct_beam) {
      max_squared = std::max(max_squared, out.f_abs[r] * out.f_abs[r]);
      if (in_zero_layer(h, k, l)) {
        out.allowed_zero_layer[grid_index(p.i, p.j, p.m)] = 1;
        out.allowed_zero_list.push_back({h, k, l});
      }
    }
  }

  for (std::size_t r = 0; r < rows; ++r) {
    const Grid_Position& p = result.indices_all[r];
    const int h = p.i - n;
    const int k = p.j - n;
    const int l = p.m - n;
    if (h == 0 && k == 0 && l == 0) {
      out.intensity[r] = 1;
      continue;
    }
    // With a zero maximum the intensities keep the 0 from assign instead of dividing by it.
    if (max_squared > 0) {
      out.intensity[r] = out.f_abs[r] * out.f_abs[r] / max_squared;
    }
    if (out.absence[r] != Absence::symmetry || !in_zero_layer(h, k, l)) {
      continue;
    }
    // g = g1 + g2 with both allowed zero-layer spots of the pattern.
    for (const auto& g1 : out.allowed_zero_list) {
      // The difference of two indices reaches 2n, beyond the grid, so the bounds come before the
      // lookup. For n = 2, g = 0 0 1 and g1 = 1 0 0 leave g2 = -1 0 1 at (1, 2, 3). g2 needs no
      // test of its own for the layer, since the marks cover zero-layer spots alone.
      const int i2 = h - g1[0] + n;
      const int j2 = k - g1[1] + n;
      const int m2 = l - g1[2] + n;
      if (i2 >= 0 && i2 < side && j2 >= 0 && j2 < side && m2 >= 0 && m2 < side &&
          out.allowed_zero_layer[grid_index(i2, j2, m2)] != 0) {
        out.double_diffraction[r] = 1;
        break;
      }
    }
  }
}

Pattern_Annotation annotate_pattern(const Diffraction_Result& result,
                                    const Pattern_Request& request,
                                    const Crystal_Structure& structure) {
  Pattern_Annotation out;
  const Structure_Factor_Model factors = make_structure_factor_model(structure, request.cell);
  const Absence_Rules rules(structure.space_group);
  annotate_pattern(result, {request.zone.h, request.zone.k, request.zone.l}, factors, rules, out);
  return out;
}

}  // namespace orlenta
