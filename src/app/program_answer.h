// Command-line arguments of the desktop program: --version, --help, the file to open and --image.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlenta {

// What the desktop program prints instead of opening its windows: for `--version` (or -v) alone,
// its name and the project version; for `--help` (or -h) alone, a short usage. Any other
// arguments, none included, are left to Qt and the windows: nothing.
std::optional<std::string> program_answer(const std::vector<std::string>& arguments);

// The option that names a recorded pattern to show under the spots: `--image FILE`.
inline constexpr std::string_view image_option = "--image";

// The file that the program opens at start: the first argument that is not an option nor the
// value of --image, from the arguments that Qt has left (`orlenta silicon.cif`); nothing when
// there is none.
std::optional<std::string> file_argument(const std::vector<std::string>& arguments);

// The recorded pattern of `--image FILE` (or `--image=FILE`); nothing when it is not given.
std::optional<std::string> image_argument(const std::vector<std::string>& arguments);

}  // namespace orlenta
