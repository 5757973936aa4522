// Which reflections of a crystal structure are strong enough for Kikuchi lines.
#pragma once

#include "physics/kikuchi_lines.h"
#include "session/parameter_state.h"
#include "structure/crystal_structure.h"

namespace orlenta {

// |F|^2 of each reflection of `structure` on the cell of `state` (typed constants override the
// file's), electron scattering factors.
Reflection_Strength kikuchi_strength(const Crystal_Structure& structure,
                                     const Parameter_State& state);

}  // namespace orlenta
