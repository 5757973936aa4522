/*
 * Fits Bloch-wave options and a crystal structure to a pattern's pass, replacing only the voltage
 * and zone of one and the cell of the other, on copies.
 */
#include "dynamical/pass_conditions.h"

namespace orlenta {

Bloch_Conditions pass_conditions(const Pattern_Request& request, Bloch_Conditions options) {
  options.voltage_kv = request.voltage_kv;
  options.zone = {static_cast<int>(request.zone.h), static_cast<int>(request.zone.k),
                  static_cast<int>(request.zone.l)};
  return options;
}

Crystal_Structure on_pass_cell(const Crystal_Structure& structure, const Unit_Cell& cell) {
  Crystal_Structure on_cell = structure;
  on_cell.cell = cell;
  return on_cell;
}

}  // namespace orlenta
