#include "app/program_answer.h"

#include "control/version.h"

namespace orlenta {

std::optional<std::string> program_answer(const std::vector<std::string>& arguments) {
  if (arguments.size() != 1) {
    return std::nullopt;
  }
  const std::string& argument = arguments.front();
  if (argument == "--version" || argument == "-v") {
    return "orlenta " + std::string(program_version) + "\n";
  }
  if (argument == "--help" || argument == "-h") {
    return "Usage: orlenta [FILE.cif] [Qt options]\n\n"
           "Draws the electron diffraction spot pattern of a single crystal: choose the lattice\n"
           "and the parameters in the input window, RUN, and Save, ReTry or QUIT in the output\n"
           "window. With a CIF the input window opens with its crystal structure loaded.\n"
           "For patterns without windows, see orlenta-pattern --help.\n\n"
           "  -h, --help     show this text\n"
           "  -v, --version  show the program's version\n";
  }
  return std::nullopt;
}

std::optional<std::string> file_argument(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (!argument.empty() && !argument.starts_with('-')) {
      return argument;
    }
  }
  return std::nullopt;
}

}  // namespace orlenta
