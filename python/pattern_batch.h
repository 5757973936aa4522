// orlenta.patterns: the geometric patterns of many zones in one call, computed in parallel.
#pragma once

#include <pybind11/pybind11.h>

namespace orlenta::python {

void define_pattern_batch(pybind11::module_& module);

}  // namespace orlenta::python
