// A crystal of the Python module: the tools' crystal options, checked once when it is made.
#pragma once

#include <optional>

#include "session/parameter_state.h"
#include "structure/crystal_structure.h"
#include "tools/cli_options.h"

namespace orlenta::python {

struct Crystal {
  Option_Values given;  // --system ... --gamma, or --cif with --block
  Parameter_State state;
  std::optional<Crystal_Structure> structure;
};

// The crystal of `given`, checked as the tools check it; throws Cli_Error.
Crystal make_crystal(Option_Values given);

}  // namespace orlenta::python
