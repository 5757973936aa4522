/*
 * Turns the form's record into a request and lets the indexing derive its crystal or zone search
 * from that; the state stays unchanged.
 */
#include "session/state_crystal.h"

#include "session/state_request.h"

namespace orlenta {

Indexing_Crystal state_crystal(const Parameter_State& state) {
  return request_crystal(request_from_state(state));
}

Zone_Query state_zone_query(const Parameter_State& state, const Measured_Spots& spots,
                            const Indexing_Tolerances& tolerances) {
  return request_zone_query(request_from_state(state), spots, tolerances);
}

}  // namespace orlenta
