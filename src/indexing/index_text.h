// Text of reflection indices (h k l) and zone axes [u v w], in three or four indices.
#pragma once

#include <string>

#include "crystal/miller_index.h"

namespace orlenta {

// How indices are written: (h k l) and [u v w], or on hexagonal axes (h k i l) and [u v t w].
enum class Index_Notation { three, four };

// "(1 -1 0)" or, in four indices, "(1 -1 0 0)".
std::string index_text(const Miller_Index& g, Index_Notation notation);

// "[0 0 1]" or "[0 0 0 1]"; a four-index direction is brought to lowest terms.
std::string zone_text(const Zone_Axis& z, Index_Notation notation);

}  // namespace orlenta
