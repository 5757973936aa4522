/*
 * Reads the desktop program's arguments by plain scans of the list, without changing it.
 * program_answer deals with a lone version or help request, while file_argument and image_argument
 * pick out the files to open and agree on which word belongs to --image.
 */
#include "app/program_answer.h"

#include "base/version.h"

namespace orlenta {

std::optional<std::string> program_answer(const std::vector<std::string>& arguments) {
  // Only a lone argument is answered, so --version beside a file name gives nothing here.
  if (arguments.size() != 1) {
    return std::nullopt;
  }
  const std::string& argument = arguments.front();
  if (argument == "--version" || argument == "-v") {
    return "orlenta " + std::string(program_version) + "\n";
  }
  if (argument == "--help" || argument == "-h") {
    return "Usage: orlenta [FILE.cif] [--image FILE] [Qt options]\n\n"
           "Draws the electron diffraction spot pattern of a single crystal: choose the lattice\n"
           "and the parameters in the input window, RUN, and Save, ReTry or QUIT in the output\n"
           "window. With a CIF the input window opens with its crystal structure loaded; with\n"
           "--image every output window shows that recorded pattern under the spots.\n"
           "For patterns without windows, see orlenta-pattern --help.\n\n"
           "  --image FILE   recorded pattern: TIFF, DM3, DM4, PNG or JPEG\n"
           "  -h, --help     show this text\n"
           "  -v, --version  show the program's version\n";
  }
  return std::nullopt;
}

std::optional<std::string> file_argument(const std::vector<std::string>& arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == image_option) {
      // For `--image p.tif si.cif` this steps over p.tif and si.cif is returned. The form
      // `--image=p.tif` is one word starting with '-', so the branch below passes over it alone.
      ++i;  // its value names the recorded pattern
    } else if (!argument.empty() && !argument.starts_with('-')) {
      return argument;
    }
  }
  return std::nullopt;
}

std::optional<std::string> image_argument(const std::vector<std::string>& arguments) {
  const std::string with_value = std::string(image_option) + "=";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // The first --image with a value wins; a last word of just --image matches neither form and
    // gives nothing.
    if (arguments[i] == image_option && i + 1 < arguments.size()) {
      return arguments[i + 1];
    }
    if (arguments[i].starts_with(with_value)) {
      return arguments[i].substr(with_value.size());
    }
  }
  return std::nullopt;
}

}  // namespace orlenta
