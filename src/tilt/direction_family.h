// Directions related by a crystal's Laue group: the group's action on [u v w] and a family's name.
#pragma once

#include <span>
#include <vector>

#include "base/result.h"
#include "crystal/laue_class.h"
#include "crystal/miller_index.h"
#include "indexing/zone_identification.h"

namespace orlenta {

// The Laue group of `crystal` on (h k l): its own operations closed into a group, or the
// holohedry of its lattice system when it gives none. A failure for codes the catalogue does not
// know or operations that form no point group.
Result<std::vector<Index_Operation>> crystal_laue_group(const Indexing_Crystal& crystal);

// The image of a direction under an operation on reflection indices: [u v w] -> M^-T [u v w],
// which keeps every reflection's zone product h u + k v + l w.
Zone_Axis apply_to_direction(const Index_Operation& op, const Zone_Axis& z);

// The member of the direction's family that names it: the image under `group` with the fewest
// negative components, then the largest w, v, u (as the zone search shows zones).
Zone_Axis family_name(std::span<const Index_Operation> group, const Zone_Axis& z);

}  // namespace orlenta
