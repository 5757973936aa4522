/*
 * Maps an entry to the two state fields behind it and returns both as field text, the current
 * value first and the _last copy second.
 */
#include "session/stored_texts.h"

#include "base/number_text.h"

namespace orlenta {

Stored_Texts stored_texts(const Parameter_State& state, Entry entry) {
  switch (entry) {
    case Entry::a:
      return {field_text(state.a), field_text(state.a_last)};
    case Entry::b:
      return {field_text(state.b), field_text(state.b_last)};
    case Entry::c:
      return {field_text(state.c), field_text(state.c_last)};
    case Entry::alpha:
      return {field_text(state.alpha), field_text(state.alpha_last)};
    case Entry::beta:
      return {field_text(state.beta), field_text(state.beta_last)};
    case Entry::gamma:
      return {field_text(state.gamma), field_text(state.gamma_last)};
    case Entry::incident_h:
      return {field_text(state.incident_h), field_text(state.incident_h_last)};
    case Entry::incident_k:
      return {field_text(state.incident_k), field_text(state.incident_k_last)};
    case Entry::incident_l:
      return {field_text(state.incident_l), field_text(state.incident_l_last)};
    case Entry::accvolt:
      return {field_text(state.accvolt), field_text(state.accvolt_last)};
    case Entry::cameraC:
      return {field_text(state.cameraC), field_text(state.cameraC_last)};
    case Entry::spotD:
      // The two texts can differ without new typing: a computation replaces spotD by its fraction,
      // while spotD_last stays a percentage.
      return {field_text(state.spotD), field_text(state.spotD_last)};
    case Entry::order:
      return {field_text(state.hkl_order), field_text(state.hkl_order_last)};
  }
  // Reached only by a value that is none of the enumerators, which gives two empty texts. A new
  // Entry needs its own case above, or it ends here.
  return {};
}

}  // namespace orlenta
