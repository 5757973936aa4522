// The grammar of Hall space-group symbols, checked before a symbol is expanded.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace orlenta {

// The symbol with blanks and underscores collapsed to single spaces and trimmed: "-P 2ybc".
std::string normalised_hall(std::string_view hall);

// Whether a (normalised) Hall symbol is well formed: an optional '-', a lattice letter, matrix
// symbols of order 1, 2, 3, 4 or 6 with at most one axis, one diagonal mark and one screw
// subscript below the order, translations a b c n u v w d, a screw subscript only where the
// rotation's axis is known, and an optional change of basis "(0 0 1)" or "(x,y,z+1/12)".
// The reason names the first part that breaks it.
Result<void> check_hall_grammar(std::string_view hall);

}  // namespace orlenta
