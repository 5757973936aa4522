// The crystal or crystals a recorded pattern is indexed against, as orlenta-index's options.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "tools/cli_options.h"

namespace orlenta::python {

// The options of one crystal, and each --cif when several phases are given.
struct Phase_Arguments {
  Option_Values given;
  std::vector<std::string> cif_paths;  // empty for one crystal
};

// `crystal` (a Crystal, or a sequence of them) or `crystals` (a sequence), one of the two. A
// sequence of one is that crystal; several must each come from a CIF and differ in nothing
// else, since the tool's repeated --cif share its other options. Throws TypeError or
// ValueError.
Phase_Arguments phase_arguments(const pybind11::object& crystal, const pybind11::object& crystals);

}  // namespace orlenta::python
