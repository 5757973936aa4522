/*
 * Builds a crystal from option texts with Python's lock released: the structure comes first
 * because the state is made from it when there is one.
 */
#include "python/crystal.h"

#include <pybind11/pybind11.h>

#include "session/name_setting.h"
#include "tools/pattern_state.h"

namespace orlenta::python {

Crystal make_crystal(Option_Values given) {
  Crystal crystal{std::move(given), {}, {}};
  const pybind11::gil_scoped_release unlocked;
  crystal.structure = structure_from_options(crystal.given);
  crystal.state =
      state_from_options(crystal.given, crystal.structure ? &*crystal.structure : nullptr);
  set_names(crystal.state);
  return crystal;
}

}  // namespace orlenta::python
