#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orlenta {

// What the desktop program prints instead of opening its windows: for `--version` (or -v) alone,
// its name and the project version; for `--help` (or -h) alone, a short usage. Any other
// arguments, none included, are left to Qt and the windows: nothing.
std::optional<std::string> program_answer(const std::vector<std::string>& arguments);

// The file that the program opens at start: the first argument that is not an option, from the
// arguments that Qt has left (`orlenta silicon.cif`); nothing when there is none.
std::optional<std::string> file_argument(const std::vector<std::string>& arguments);

}  // namespace orlenta
