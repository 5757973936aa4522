/*
 * Sorts the rows of a diffraction result into allowed, double-diffraction and extinct sets by the
 * annotation's verdict on each, keeping spots and indices in step.
 */
#include "display/structure_spots.h"

#include <algorithm>

namespace orlenta {

Structure_Spots structure_spots(const Diffraction_Result& result,
                                const Pattern_Annotation& annotation) {
  Structure_Spots sets;
  const std::size_t rows = std::min(result.indices_all.size(), annotation.absence.size());
  for (std::size_t row = 0; row < rows; ++row) {
    Spot spot = result.diff_spot_all[row];
    Spot_Set* set = &sets.extinct;
    if (annotation.absence[row] == Absence::allowed) {
      // The floor bounds how far a weak reflection can shrink its spot.
      spot.weight *= std::max(annotation.intensity[row], min_relative_intensity);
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
