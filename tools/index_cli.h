// orlenta-index: zone axes of a crystal that fit measured spots, as JSON or CSV.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace orlenta {

// orlenta-index: finds the zone axes of the crystal given as options (taken as orlenta-pattern
// takes them) that fit the measured spots, and writes the candidates, best first, to `out` as
// JSON or CSV. `arguments` are the command-line arguments after the program name. Errors go to
// `err`, with nothing on `out`. Returns the exit status: 0, or 2 for any error.
int run_index_cli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace orlenta
