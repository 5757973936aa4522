/*
 * Builds the same kind of zone query from a parameter state. Laue operations and the absence rule
 * stay unset, which makes the zone search take them from `system_no` and `bravais`.
 */
#include "indexing/state_crystal.h"

#include "physics/unit_cell.h"

namespace orlenta {

Indexing_Crystal state_crystal(const Parameter_State& state) {
  Indexing_Crystal crystal;
  crystal.cell = cell_of(state);
  crystal.system_no = state.System_No;
  crystal.bravais = state.bravais;
  return crystal;
}

Zone_Query state_zone_query(const Parameter_State& state, const Measured_Spots& spots,
                            const Indexing_Tolerances& tolerances) {
  Zone_Query query;
  query.crystal = state_crystal(state);
  // Voltage in kV and camera constant in m, as the search expects.
  query.accvolt = state.accvolt.value();
  query.camera_length = state.cameraC.value();
  query.spots = spots;
  query.tolerances = tolerances;
  return query;
}

}  // namespace orlenta
