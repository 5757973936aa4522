// orlenta-tilt: the holder angles that bring each zone axis onto the beam.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/cli_options.h"

namespace orlenta {

// The JSON orlenta-tilt writes for the options `given`, checked as the tool checks them, with
// the stereogram of --stereogram saved (a Qt platform that cannot start says so on `err`); throws
// Cli_Error with the option, its value and the rule broken.
std::string tilt_targets_json(const Option_Values& given, std::ostream& err);

// orlenta-tilt: from the zone on the beam, a spot's direction on the pattern and the holder's
// angles and profile, the zones of the crystal (given as orlenta-pattern takes it) that the
// holder reaches, with their angles, as JSON on `out`. `arguments` are the command-line
// arguments after the program name. Errors go to `err`, with nothing on `out`. Returns the
// exit status: 0, or 2 for any error.
int run_tilt_cli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace orlenta
