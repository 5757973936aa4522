/*
 * Turns the Python arguments that name one or several crystals into one set of options plus a list
 * of CIF paths. A single crystal passes its options through; several are reduced to the options of
 * the first after a check that the rest agree.
 */
#include "python/phase_crystals.h"

#include "python/crystal.h"

namespace orlenta::python {

namespace py = pybind11;

namespace {

// The options of a phase beside its CIF file.
Option_Values without_cif(Option_Values given) {
  given.erase("cif");
  return given;
}

}  // namespace

Phase_Arguments phase_arguments(const py::object& crystal, const py::object& crystals) {
  // Equal answers mean that both were given or neither was.
  if (crystal.is_none() == crystals.is_none()) {
    throw py::type_error("auto_index takes crystal or crystals, one of the two");
  }
  const py::object chosen = crystals.is_none() ? crystal : crystals;
  if (py::isinstance<Crystal>(chosen)) {
    return {chosen.cast<const Crystal&>().given, {}};
  }
  std::vector<Option_Values> phases;
  for (const py::handle item : py::iter(chosen)) {
    if (!py::isinstance<Crystal>(item)) {
      throw py::type_error("crystals: expected a sequence of orlenta.Crystal");
    }
    phases.push_back(item.cast<const Crystal&>().given);
  }
  if (phases.empty()) {
    throw py::value_error("crystals: give at least one crystal");
  }
  // A single phase returns before the CIF checks, so it need not come from a CIF.
  if (phases.size() == 1) {
    return {phases.front(), {}};
  }
  Phase_Arguments options{phases.front(), {}};
  for (const Option_Values& phase : phases) {
    const std::string* path = find_option(phase, "cif");
    if (!path) {
      throw py::value_error(
          "crystals: each of several phases is a structure from a CIF (Crystal.from_cif)");
    }
    // The first phase is compared with itself and passes, so its path enters cif_paths too and the
    // list keeps the order given.
    if (without_cif(phase) != without_cif(options.given)) {
      throw py::value_error(
          "crystals: several phases differ only in their CIF files, as several --cif share "
          "the other options");
    }
    options.cif_paths.push_back(*path);
  }
  return options;
}

}  // namespace orlenta::python
