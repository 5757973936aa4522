#pragma once

#include <optional>
#include <string_view>

#include "control/number.h"
#include "control/parameter_state.h"

namespace orlenta {

// The name of a lattice-system code 1..7 ("Triclinic" .. "Cubic"), or nothing for another code.
std::optional<std::string_view> system_name(Whole system_no);

// The name of a lattice code 1..6 or 8 ("Primitive" .. "Hexagonal-Setting"), or nothing.
std::optional<std::string_view> lattice_name(Whole bravais);

// Sets Crystal_System and Bravais_Lattice from System_No and bravais. A code with no row
// in the tables leaves its name as it was.
void set_names(Parameter_State& state);

}  // namespace orlenta
