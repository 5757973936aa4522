// Crystal structure opened beside the parameter state, with the codes it set.
#pragma once

#include <optional>
#include <string>

#include "base/number.h"
#include "session/parameter_state.h"
#include "structure/crystal_structure.h"
#include "structure/system_from_structure.h"

namespace orlenta {

// The crystal structure opened beside the parameter state, with the lattice-system and lattice
// codes it set. It holds while the state keeps those codes: an OK that changes them detaches it,
// and the pattern then knows only the lattice again.
struct Structure_Attachment {
  std::optional<Crystal_Structure> structure;
  Whole system_no = 0;  // system_code::... that the structure set
  Whole bravais = 0;    // lattice_code::... that the structure set
  // Why the last structure was let go ("lattice changed"); empty while one is attached or
  // none was ever opened.
  std::string detached_because;
};

// Attaches `structure` and writes what it sets into `state`: System_No, bravais and the six
// cell constants with their _last copies, each constant the system fixes as the whole number of
// degrees it is fixed at (as an accepted RUN stores it), the others as floating numbers.
void attach_structure(Structure_Attachment& attachment, Parameter_State& state,
                      Crystal_Structure structure);

// Detaches the structure when the state's codes are no longer the ones it set, noting which
// changed; keeps it otherwise.
void follow_codes(Structure_Attachment& attachment, const Parameter_State& state);

// The structure that the pass of `state` is computed with: the attached one while the codes are
// the ones it set, else none.
const Crystal_Structure* structure_for(const Structure_Attachment& attachment,
                                       const Parameter_State& state);

// "Silicon, Si, F d -3 m (227)": the structure's name, formula and space group; the name left
// out when it is the formula.
std::string structure_summary(const Crystal_Structure& structure);

// "read with warnings: site O1: occupancy 1.02 taken as 1; ...": what the reader let pass, for a
// line beside the form; empty when it let nothing pass.
std::string structure_warning_text(const Crystal_Structure& structure);

// "Si, F d -3 m": the formula and the space group, for a header line.
std::string structure_header(const Crystal_Structure& structure);

}  // namespace orlenta
