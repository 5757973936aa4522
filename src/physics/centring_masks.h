// Tests of the centred lattices on positions of the reciprocal grid.
#pragma once

#include "base/number.h"
#include "physics/diffraction_result.h"

namespace orlenta {

// The allowed-tests of the centred lattices, on grid positions p of the order n (Miller index =
// position - n). The offsets in n turn each position sum into the Miller sum; those sums can be
// negative, so a remainder is compared with zero only.
bool mask_I(const Grid_Position& p, Whole n);  // body-centred: h + k + l even
bool mask_A(const Grid_Position& p, Whole n);  // A face: k + l even
bool mask_B(const Grid_Position& p, Whole n);  // B face: h + l even
bool mask_C(const Grid_Position& p, Whole n);  // C face: h + k even
bool mask_F(const Grid_Position& p);           // all faces: h, k, l all even or all odd
bool mask_H(const Grid_Position& p, Whole n);  // rhombohedral, hexagonal axes: -h + k + l by 3

// Whether the lattice code `bravais` (2 to 6 and 8 centred) allows the reflection at p; code 1
// and any other code are primitive and allow every reflection.
bool allowed_by_centring(Whole bravais, const Grid_Position& p, Whole n);

}  // namespace orlenta
