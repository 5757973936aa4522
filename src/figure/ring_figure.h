// The polycrystalline rings of a pass in its pattern figure: which rings, their radii, their look.
#pragma once

#include <vector>

#include "base/result.h"
#include "figure/figure.h"
#include "physics/diffraction_result.h"
#include "powder/powder_rings.h"
#include "session/parameter_state.h"
#include "structure/crystal_structure.h"

namespace orlenta {

// The distance R = lambda L / d (mm) of a ring from the direct beam in the pass of `state`.
double ring_radius_mm(const Powder_Ring& ring, const Parameter_State& state);

// The rings of the pass's crystal that lie whole within the plot of `result`: R up to the
// nearest edge of its range, by increasing R. With a `structure` its space group's absences and
// multiplicity x |F|^2, else the centring's absences and the multiplicity. None for a result
// without a range; a failure when the cell gives no rings.
Result<std::vector<Powder_Ring>> pattern_rings(const Diffraction_Result& result,
                                               const Parameter_State& state,
                                               const Crystal_Structure* structure);

// The ring items: a circle about the direct beam for each ring, labelled (h k l) (or
// (h k i l)) when `labels`; `weighted` sets each line's width and grey by its intensity, else
// every ring is drawn alike.
void add_ring_items(Figure& figure, const std::vector<Powder_Ring>& rings,
                    const Parameter_State& state, bool labels, bool four_index, bool weighted);

}  // namespace orlenta
