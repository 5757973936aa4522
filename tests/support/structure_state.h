// Parameter state that opening a crystal structure sets, along a given beam.
#pragma once

#include <array>

#include "session/parameter_state.h"
#include "session/structure_attachment.h"
#include "structure/crystal_structure.h"

namespace orlenta::test {

// The state that opening `structure` sets, along [u v w] at 200 kV, 1 m, 10 %, order n.
inline Parameter_State state_for(const Crystal_Structure& structure, std::array<Whole, 3> beam,
                                 Whole order) {
  Parameter_State state;
  Structure_Attachment attachment;
  attach_structure(attachment, state, structure);
  state.incident_h = beam[0];
  state.incident_k = beam[1];
  state.incident_l = beam[2];
  state.accvolt = Number::whole(200);
  state.hkl_order = order;
  return state;
}

}  // namespace orlenta::test
