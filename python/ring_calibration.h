// orlenta.calibrate_rings: a recorded ring pattern calibrated against a crystal, as arrays.
#pragma once

#include <pybind11/pybind11.h>

namespace orlenta::python {

void define_ring_calibration(pybind11::module_& module);

}  // namespace orlenta::python
