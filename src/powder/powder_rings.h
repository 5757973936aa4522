// Rings of a polycrystalline pattern: reflection families with d (nm), q (nm^-1), intensity.
#pragma once

#include <functional>
#include <vector>

#include "base/result.h"
#include "crystal/miller_index.h"
#include "indexing/zone_identification.h"
#include "structure/crystal_structure.h"

namespace orlenta {

// One ring of a polycrystalline pattern: a family of reflections the Laue class makes
// equivalent, all at one plane spacing.
struct Powder_Ring {
  // The family's name: of its members the one with the fewest negative indices, then the
  // lexicographically largest.
  Miller_Index hkl;
  double d_nm = 0.0;      // plane spacing
  double q_nm_inv = 0.0;  // |g| = 1 / d
  int multiplicity = 0;   // reflections in the family
  // multiplicity x |F|^2 with a structure, the multiplicity alone without; relative to the
  // strongest ring of the list, which has 1.
  double intensity = 0.0;
};

// |F(h k l)|^2 of a structure, in any unit: only ratios count.
using Squared_Structure_Factor = std::function<double(int h, int k, int l)>;

// A crystal as its rings need it: the cell, the absences and the Laue class of the indexing,
// and |F|^2 when a structure gives it.
struct Ring_Crystal {
  Indexing_Crystal crystal;
  Squared_Structure_Factor f_squared;  // empty: every allowed reflection weighs 1
};

// Reflections beyond this |h|, |k| or |l| are not listed: a ring list that long helps nobody.
inline constexpr int max_ring_index = 60;

// Every ring with 0 < q <= q_max (nm^-1), by increasing q, then decreasing intensity. Families
// the absences forbid are left out, and those whose structure factor vanishes (atoms on
// special positions cancel it); families at one q that the Laue class does not relate are
// separate rings. A failure when the cell forms no cell, q_max is not positive and finite, or
// it asks for indices beyond max_ring_index.
Result<std::vector<Powder_Ring>> powder_rings(const Ring_Crystal& crystal, double q_max_nm_inv);

// The crystal of a structure on `cell` (its own, or typed constants): its space group's
// absences, the Laue group of its rotations with Friedel's inversion (those the cell's metric
// keeps), and electron structure factors.
Ring_Crystal structure_ring_crystal(const Crystal_Structure& structure, const Unit_Cell& cell);

// The same on the structure's own cell.
Ring_Crystal structure_ring_crystal(const Crystal_Structure& structure);

}  // namespace orlenta
