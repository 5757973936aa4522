/*
 * Computes the pattern of one pass and, if it was not refused, adds the notes of the attached
 * structure. Both run_pass overloads share this path: compute first, test the failure text, then
 * call structure_notes, which returns empty notes when there is no structure.
 */
#include "session/pattern_pass.h"

#include "session/state_computation.h"
#include "session/state_request.h"
#include "structure/kikuchi_strength.h"

namespace orlenta {

Structure_Notes structure_notes(const Diffraction_Result& result, const Pattern_Request& request,
                                const Crystal_Structure* structure, bool kikuchi) {
  Structure_Notes notes;
  if (!structure) {
    return notes;
  }
  notes.annotation = annotate_pattern(result, request, *structure);
  if (kikuchi) {
    notes.kikuchi_strength = kikuchi_strength(*structure, request.cell);
  }
  return notes;
}

Pass_Outcome run_pass(const Pattern_Request& request, const Crystal_Structure* structure,
                      bool kikuchi) {
  Pass_Outcome pass;
  pass.computation = compute_pattern(request);
  if (pass.computation.result.failure.empty()) {
    pass.notes = structure_notes(pass.computation.result, request, structure, kikuchi);
  }
  return pass;
}

Pass_Outcome run_pass(Parameter_State& state, const Crystal_Structure* structure, bool kikuchi) {
  Pass_Outcome pass;
  pass.computation = compute_pattern(state);
  if (pass.computation.result.failure.empty()) {
    // compute_pattern(state) writes only spotD, so the request rebuilt here has the cell, zone,
    // voltage and order of the computed pattern; only its deviation differs.
    pass.notes =
        structure_notes(pass.computation.result, request_from_state(state), structure, kikuchi);
  }
  return pass;
}

}  // namespace orlenta
