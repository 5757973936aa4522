// Parameter state and crystal structure from the command-line options, as RUN takes them.
#pragma once

#include <optional>

#include "base/result.h"
#include "session/parameter_state.h"
#include "structure/crystal_structure.h"
#include "tools/cli_options.h"

namespace orlenta {

// The state as RUN would leave it: codes from the options, every value the system reads taken as
// text through the acceptance. Without any parameter option the defaults stand as they are, the
// state the desktop program computes when its input window is closed at once. Refused, with the
// option, the value and the rule, for a value that RUN would refuse or a lattice constant that
// the system fixes or ties.
// With a `structure` (from --cif) its codes and cell stand in for --system, --lattice and the
// default cell; --system and --lattice are then refused.
Result<Parameter_State> parse_state(const Option_Values& given,
                                    const Crystal_Structure* structure = nullptr);

// parse_state at the tool's boundary: a refusal becomes a Cli_Error.
Parameter_State state_from_options(const Option_Values& given,
                                   const Crystal_Structure* structure = nullptr);

// The structure of --cif (and --block), or nothing without --cif; throws Cli_Error for a file
// that gives none, naming the file and the reason, or for --block without --cif.
std::optional<Crystal_Structure> structure_from_options(const Option_Values& given);

}  // namespace orlenta
