// The crystal the indexing and the rings take from a structure, or from a pass.
#pragma once

#include "indexing/zone_identification.h"
#include "physics/pattern_request.h"
#include "structure/crystal_structure.h"

namespace orlenta {

// `structure` on `cell` (its own, or typed constants) as the indexing takes it: the system and
// lattice codes given, its space group's absences, and the Laue group of its rotations with
// Friedel's inversion, only those the cell's metric keeps (typed constants may break a
// symmetry of the file's cell).
Indexing_Crystal structure_indexing_crystal(const Crystal_Structure& structure,
                                            const Unit_Cell& cell, Whole system_no, Whole bravais);

// The crystal of the pass of `request` as the zone searches take it; with a structure, its
// space group's absences take the place of the centring's.
Indexing_Crystal pass_crystal(const Pattern_Request& request, const Crystal_Structure* structure);

}  // namespace orlenta
