// Auto among several phases: the pass's crystal and the structures added with Phases ....
#pragma once

#include <string>

#include "base/result.h"
#include "figure/recorded_pattern.h"
#include "pattern_indexing/phase_identification.h"
#include "session/parameter_state.h"
#include "structure/crystal_structure.h"

namespace orlenta {

// The phases of the recording: the pass's crystal (named by its structure, else "typed
// crystal") first, then each of `recorded.phases` on the pass's voltage.
std::vector<Candidate_Phase> recorded_phases(const Parameter_State& state,
                                             const Crystal_Structure* structure,
                                             const Recorded_Pattern& recorded);

// The identification of the recording among its phases, from the spots found when it was
// opened when it keeps them; `query` as recorded_index_query gives it.
Result<Phase_Identification> identify_recorded_phase(const Recorded_Pattern& recorded,
                                                     const Auto_Index_Query& query,
                                                     std::span<const Candidate_Phase> phases);

// "Aluminium [0 1 1]: 14 matched, ..." (indexed_zone_summary with the phase's name) for a
// confident match, else "Not sure: no confident match: ..." with the reason.
std::string phase_summary(const Phase_Identification& result);

}  // namespace orlenta
