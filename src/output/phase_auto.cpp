/*
 * Gathers the crystals a recording may show, has them compared with it and words the outcome. The
 * phases are passed from the first step to the second as a list, and the summary reads the phase
 * names kept in the result.
 */
#include "output/phase_auto.h"

#include "session/structure_attachment.h"

namespace orlenta {

std::vector<Candidate_Phase> recorded_phases(const Parameter_State& state,
                                             const Crystal_Structure* structure,
                                             const Recorded_Pattern& recorded) {
  std::vector<Candidate_Phase> out;
  out.push_back(
      {structure ? structure->name : "typed crystal", pass_indexing_crystal(state, structure)});
  for (const Crystal_Structure& phase : recorded.phases) {
    // Each phase is attached to a fresh copy of the state, so the pass's own crystal stays as it
    // is and no phase inherits another's.
    Parameter_State own = state;
    Structure_Attachment attachment;
    attach_structure(attachment, own, phase);
    out.push_back({phase.name, pass_indexing_crystal(own, &phase)});
  }
  return out;
}

Result<Phase_Identification> identify_recorded_phase(const Recorded_Pattern& recorded,
                                                     const Auto_Index_Query& query,
                                                     std::span<const Candidate_Phase> phases) {
  if (recorded.search) {
    return identify_phase_spots(*recorded.search, recorded.image->width(), recorded.image->height(),
                                query, phases);
  }
  return identify_phase(*recorded.image, query, phases);
}

std::string phase_summary(const Phase_Identification& result) {
  if (!result.confident) {
    return "Not sure: " + result.verdict;
  }
  const Phase_Candidate& first = result.candidates.front();
  // Wrapping the winning zone as an accepted one-zone result lets indexed_zone_summary word it;
  // `first.phase` indexes the result's phase names.
  Auto_Index_Result one;
  one.scale_fitted = result.scale_fitted;
  one.zones = {first.zone};
  one.accepted = true;
  return result.phases[first.phase] + " " + indexed_zone_summary(one);
}

}  // namespace orlenta
