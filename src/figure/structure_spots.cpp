/*
 * Sorts each spot of a pass into one of three sets by its absence and double diffraction flag,
 * after replacing its weight with the drawn one.
 */
#include "figure/structure_spots.h"

#include <algorithm>

namespace orlenta {

double drawn_weight(double weight, Absence absence, bool double_diffraction,
                    double relative_intensity) {
  if (absence == Absence::allowed) {
    // The floor keeps faint spots visible: weight 0.8 with relative intensity 0.02 gives 0.08, not
    // 0.016.
    return weight * std::max(relative_intensity, min_relative_intensity);
  }
  return double_diffraction ? weight : weight * min_relative_intensity;
}

Structure_Spots structure_spots(const Diffraction_Result& result,
                                const Pattern_Annotation& annotation) {
  Structure_Spots sets;
  // Only these two lengths are compared; the spots, intensities and double diffraction flags must
  // reach at least as far.
  const std::size_t rows = std::min(result.indices_all.size(), annotation.absence.size());
  for (std::size_t row = 0; row < rows; ++row) {
    Spot spot = result.diff_spot_all[row];
    spot.weight = drawn_weight(spot.weight, annotation.absence[row],
                               annotation.double_diffraction[row] != 0, annotation.intensity[row]);
    Spot_Set* set = &sets.extinct;
    if (annotation.absence[row] == Absence::allowed) {
      set = &sets.allowed;
    } else if (annotation.double_diffraction[row] != 0) {
      set = &sets.double_diffraction;
    }
    set->spots.push_back(spot);
    set->indices.push_back(result.indices_all[row]);
  }
  return sets;
}

}  // namespace orlenta
