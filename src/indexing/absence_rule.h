// Rule telling whether a reflection (h k l) is forbidden, and the absences of a lattice centring.
#pragma once

#include <functional>

#include "base/number.h"

namespace orlenta {

// True when the reflection (h k l) is forbidden: by the lattice centring, or by a structure's
// space group.
using Absence_Rule = std::function<bool(int h, int k, int l)>;

// The absences of the lattice centring of a catalogue lattice code (none for primitive
// lattices and for the rhombohedral cell on its own axes).
Absence_Rule centring_absence(Whole bravais);

}  // namespace orlenta
