// Which reflections of a crystal structure are strong enough for Kikuchi lines.
#pragma once

#include "crystal/unit_cell.h"
#include "physics/kikuchi_lines.h"
#include "structure/crystal_structure.h"

namespace orlenta {

// |F|^2 of each reflection of `structure` on `cell` (nm, degrees), electron scattering factors.
Reflection_Strength kikuchi_strength(const Crystal_Structure& structure, const Unit_Cell& cell);

}  // namespace orlenta
