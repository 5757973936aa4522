// orlenta-pattern: the pattern of the parameters given as options, as JSON or CSV.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace orlenta {

// orlenta-pattern: computes the pattern of the parameters given as options, each value taken
// through the same conversions and acceptance rules as RUN, and writes it to `out` as JSON or
// CSV; with --output it also saves the figure as an image through the same path as Save.
// `arguments` are the command-line arguments after the program name. Errors go to `err`,
// with nothing on `out`. Returns the exit status: 0, or 2 for any error.
int run_pattern_cli(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err);

}  // namespace orlenta
