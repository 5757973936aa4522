/*
 * Looks the system and lattice codes up in the crystal catalogue and writes the names found into
 * the parameter state. The two are set independently, so an unknown code of one does not hold back
 * the other.
 */
#include "session/name_setting.h"

#include "crystal/crystal_catalogue.h"

namespace orlenta {

std::optional<std::string_view> system_name(Whole system_no) {
  if (const auto system = find_system(system_no)) {
    return system->name;
  }
  return std::nullopt;
}

std::optional<std::string_view> lattice_name(Whole bravais) {
  if (const auto lattice = find_lattice(bravais)) {
    return lattice->name;
  }
  return std::nullopt;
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
