/*
 * Decides by remainders of sums of grid indices whether a centred lattice allows a reflection,
 * with allowed_by_centring choosing the one test that belongs to a lattice code.
 */
#include "physics/centring_masks.h"

#include "crystal/crystal_catalogue.h"

namespace orlenta {

bool mask_I(const Grid_Position& p, Whole n) {
  // With n = 2, position (3, 2, 3) is the reflection 1 0 1: 8 - 6 = 2 is even, so it is allowed.
  return (p.i + p.j + p.m - 3 * n) % 2 == 0;
}

bool mask_A(const Grid_Position& p, Whole n) {
  return (p.j + p.m - 2 * n) % 2 == 0;
}

bool mask_B(const Grid_Position& p, Whole n) {
  return (p.i + p.m - 2 * n) % 2 == 0;
}

bool mask_C(const Grid_Position& p, Whole n) {
  return (p.i + p.j - 2 * n) % 2 == 0;
}

// Grid positions are never negative, so their remainders are 0 or 1 and can be compared.
bool mask_F(const Grid_Position& p) {
  // No n is needed: taking the same n from all three indices changes all their parities or none.
  return p.i % 2 == p.j % 2 && p.j % 2 == p.m % 2;
}

// Obverse setting.
bool mask_H(const Grid_Position& p, Whole n) {
  // -h + k + l is -(i - n) + (j - n) + (m - n), which leaves a single -n.
  return (p.j + p.m - p.i - n) % 3 == 0;
}

bool allowed_by_centring(Whole bravais, const Grid_Position& p, Whole n) {
  switch (bravais) {
    case lattice_code::body_centred:
      return mask_I(p, n);
    case lattice_code::a_face_centred:
      return mask_A(p, n);
    case lattice_code::b_face_centred:
      return mask_B(p, n);
    case lattice_code::c_face_centred:
      return mask_C(p, n);
    case lattice_code::face_centred:
      return mask_F(p);
    case lattice_code::hexagonal_setting:
      return mask_H(p, n);
    default:
      return true;
  }
}

}  // namespace orlenta
