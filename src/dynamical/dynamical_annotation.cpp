/*
 * Carries dynamical intensities over to the spots of a kinematic pattern. The map from spots to
 * beam rows does not depend on thickness, so one map serves the intensities of any thickness of
 * the same solution.
 */
#include "dynamical/dynamical_annotation.h"

#include <algorithm>

namespace orlenta {

std::vector<std::optional<std::size_t>> spot_beams(const Diffraction_Result& result,
                                                   const Bloch_Solution& solution) {
  std::vector<std::optional<std::size_t>> beams;
  beams.reserve(result.indices_all.size());
  for (const Grid_Position& position : result.indices_all) {
    beams.push_back(solution.beam_row(miller_of(position, result.hkl_order)));
  }
  return beams;
}

Pattern_Annotation dynamical_annotation(const Pattern_Annotation& kinematic,
                                        const std::vector<std::optional<std::size_t>>& beams,
                                        const std::vector<double>& intensities) {
  Pattern_Annotation drawn = kinematic;
  // The direct beam is the first beam of every solution.
  const auto diffracted = [&](std::size_t row) { return beams[row] && *beams[row] != 0; };
  // The maximum has to be known before any spot is scaled, hence two passes over the rows.
  double strongest = 0;
  for (std::size_t row = 0; row < beams.size(); ++row) {
    if (diffracted(row)) {
      strongest = std::max(strongest, intensities[*beams[row]]);
    }
  }
  for (std::size_t row = 0; row < beams.size(); ++row) {
    if (beams[row] && *beams[row] == 0) {
      continue;
    }
    const bool beam = diffracted(row);
    // Diffracted intensities 0.3 and 0.06 become 1 and 0.2. When all of them are 0, the check on
    // strongest avoids 0 / 0 and draws them as 0.
    drawn.intensity[row] = beam && strongest > 0 ? intensities[*beams[row]] / strongest : 0.0;
    if (beam && drawn.absence[row] == Absence::symmetry) {
      drawn.absence[row] = Absence::allowed;
      drawn.double_diffraction[row] = 0;
    }
  }
  return drawn;
}

}  // namespace orlenta
