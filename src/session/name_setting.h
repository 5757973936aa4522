// Names of lattice-system and lattice codes, set in the parameter state.
#pragma once

#include <optional>
#include <string_view>

#include "base/number.h"
#include "session/parameter_state.h"

namespace orlenta {

// The catalogue's name of a lattice-system code ("Triclinic" .. "Cubic"), or nothing for another
// code.
std::optional<std::string_view> system_name(Whole system_no);

// The catalogue's name of a lattice code ("Primitive" .. "Hexagonal-Setting"), or nothing.
std::optional<std::string_view> lattice_name(Whole bravais);

// Sets Crystal_System and Bravais_Lattice from System_No and bravais. A code with no row
// in the tables leaves its name as it was.
void set_names(Parameter_State& state);

}  // namespace orlenta
