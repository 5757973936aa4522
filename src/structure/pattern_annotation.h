// What a crystal structure says of each spot of a pattern: |F| (nm), intensity, absence.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/number.h"
#include "physics/diffraction_result.h"
#include "physics/pattern_request.h"
#include "structure/absence.h"
#include "structure/crystal_structure.h"
#include "structure/structure_factor.h"

namespace orlenta {

// What the structure says about each excited spot of a pattern, row-aligned with
// Diffraction_Result::indices_all.
struct Pattern_Annotation {
  std::vector<double> f_abs;      // |F|, nm; exactly 0 for an absent reflection
  std::vector<double> intensity;  // |F|^2 / max |F|^2 over the spots other than 0 0 0; 0 0 0: 1
  std::vector<Absence> absence;
  // 1 where a reflection absent by a glide or screw is the sum g1 + g2 of two reflections of
  // the pattern's zero layer (h u + k v + l w = 0) that the symmetry allows, however weak:
  // it may appear by double diffraction.
  std::vector<std::uint8_t> double_diffraction;

  // Scratch reused by the next annotation: the allowed zero-layer spots.
  std::vector<std::uint8_t> allowed_zero_layer;
  std::vector<std::array<int, 3>> allowed_zero_list;
};

// Fills `out` for `result` (a pattern of order result.hkl_order) seen along the beam [u v w],
// reusing its storage.
void annotate_pattern(const Diffraction_Result& result, const std::array<Whole, 3>& beam,
                      const Structure_Factor_Model& factors, const Absence_Rules& rules,
                      Pattern_Annotation& out);

// The annotation of the pass of `request`: the structure on its cell (the fractional
// coordinates stay) along its beam.
Pattern_Annotation annotate_pattern(const Diffraction_Result& result,
                                    const Pattern_Request& request,
                                    const Crystal_Structure& structure);

}  // namespace orlenta
