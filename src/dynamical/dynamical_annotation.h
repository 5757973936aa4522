// Pattern annotation with the spots drawn by their dynamical intensities at one thickness.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "dynamical/bloch_solution.h"
#include "physics/diffraction_result.h"
#include "structure/pattern_annotation.h"

namespace orlenta {

// The row in solution.beams() of each spot of `result` (row-aligned with indices_all), nothing
// for a spot outside the beam set.
std::vector<std::optional<std::size_t>> spot_beams(const Diffraction_Result& result,
                                                   const Bloch_Solution& solution);

// The kinematic annotation with the spots drawn by their dynamical intensities at one thickness
// (`intensities` from Bloch_Solution::intensities_at, `beams` from spot_beams): relative to the
// strongest diffracted beam among the spots, the direct beam 1 as before, a spot outside the
// beam set 0. A reflection a glide or screw forbids is drawn as the intensity it has; one the
// centring forbids stays absent.
Pattern_Annotation dynamical_annotation(const Pattern_Annotation& kinematic,
                                        const std::vector<std::optional<std::size_t>>& beams,
                                        const std::vector<double>& intensities);

}  // namespace orlenta
