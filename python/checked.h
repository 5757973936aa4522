// A tool's failure inside a call of the module, as the Python exception it raises.
#pragma once

#include <pybind11/pybind11.h>

#include "tools/cli_options.h"

namespace orlenta::python {

// Runs `body`, a tool's failure becoming `Error` with the tool's message.
template <class Error = pybind11::value_error, class Body>
auto checked(Body&& body) {
  try {
    return body();
  } catch (const Cli_Error& error) {
    throw Error(error.what());
  }
}

}  // namespace orlenta::python
