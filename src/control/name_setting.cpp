/*
 * Maps a lattice-system code and a lattice code to fixed names through two switches, and set_names
 * copies the names that are found into the parameter state, each independently of the other.
 */
#include "control/name_setting.h"

namespace orlenta {

std::optional<std::string_view> system_name(Whole system_no) {
  switch (system_no) {
    case 1:
      return "Triclinic";
    case 2:
      return "Monoclinic";
    case 3:
      return "Orthorhombic";
    case 4:
      return "Square";
    case 5:
      return "Trigonal";
    case 6:
      return "Hexagonal";
    case 7:
      return "Cubic";
    default:
      return std::nullopt;
  }
}

std::optional<std::string_view> lattice_name(Whole bravais) {
  switch (bravais) {
    case 1:
      return "Primitive";
    case 2:
      return "Body Centered";
    case 3:
      return "A-Face Centered";
    case 4:
      return "B-Face Centered";
    case 5:
      return "C-Face Centered";
    case 6:
      return "Face Centered";
    // Code 7 has no case and falls to the default, so for bravais 7 set_names keeps the old
    // Bravais_Lattice while Crystal_System may still change.
    case 8:
      return "Hexagonal-Setting";
    default:
      return std::nullopt;
  }
}

void set_names(Parameter_State& state) {
  if (const auto name = system_name(state.System_No)) {
    state.Crystal_System = *name;
  }
  if (const auto name = lattice_name(state.bravais)) {
    state.Bravais_Lattice = *name;
  }
}

}  // namespace orlenta
