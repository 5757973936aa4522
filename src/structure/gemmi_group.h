// Bridges to gemmi's space groups for the structure library's own sources.
#pragma once

// The public headers stay free of gemmi's types.

#include <gemmi/symmetry.hpp>

#include "structure/space_group.h"

namespace orlenta {

gemmi::GroupOps to_gemmi(const Space_Group& group);

}  // namespace orlenta
