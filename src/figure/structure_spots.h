// Spots of a pass as a crystal structure sorts them: allowed, extinct, double diffraction.
#pragma once

#include <vector>

#include "physics/diffraction_result.h"
#include "structure/absence.h"
#include "structure/pattern_annotation.h"

namespace orlenta {

// A set of spots with their grid positions, row-aligned.
struct Spot_Set {
  std::vector<Spot> spots;
  std::vector<Grid_Position> indices;
};

// The spots of a pass as a crystal structure sorts them, each with its drawn_weight.
struct Structure_Spots {
  Spot_Set allowed;
  Spot_Set extinct;             // absent by the centring, or by a glide or screw with no way back
  Spot_Set double_diffraction;  // absent by a glide or screw, but a sum of two allowed spots
};

inline constexpr double min_relative_intensity = 0.1;

// The weight a spot of excitation `weight` is drawn with: an allowed one times its relative
// intensity, at least min_relative_intensity of it, so that its area follows its kinematic
// intensity and a weak one stays in sight; a forbidden disc as the weakest allowed one, so that it
// never looks stronger than a reflection that is there. The ring of a forbidden reflection that
// double diffraction may bring back keeps the excitation's weight: an outline that small would
// not read as a ring.
double drawn_weight(double weight, Absence absence, bool double_diffraction,
                    double relative_intensity);

Structure_Spots structure_spots(const Diffraction_Result& result,
                                const Pattern_Annotation& annotation);

}  // namespace orlenta
