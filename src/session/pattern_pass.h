// One pass: the pattern of a request or of the form's record, with what a structure says of it.
#pragma once

#include <optional>

#include "physics/compute_pattern.h"
#include "physics/kikuchi_lines.h"
#include "physics/pattern_request.h"
#include "session/parameter_state.h"
#include "structure/crystal_structure.h"
#include "structure/pattern_annotation.h"

namespace orlenta {

// What a crystal structure says of a computed pattern: the annotation of its spots and, when
// asked for, the strengths of its Kikuchi lines. Both empty without a structure.
struct Structure_Notes {
  std::optional<Pattern_Annotation> annotation;
  Reflection_Strength kikuchi_strength;
};

// The pattern of one pass and its notes; no notes when the pattern was refused.
struct Pass_Outcome {
  Pattern_Computation computation;
  Structure_Notes notes;
};

// The notes of `structure` (none: empty notes) on `result`, the pattern of `request`.
Structure_Notes structure_notes(const Diffraction_Result& result, const Pattern_Request& request,
                                const Crystal_Structure* structure, bool kikuchi);

// The pass of `request`: its pattern, and with a structure the notes of an accepted pattern.
Pass_Outcome run_pass(const Pattern_Request& request, const Crystal_Structure* structure,
                      bool kikuchi);

// The pass of the form: compute_pattern(state), which stores the divided deviation back, then
// the notes as above.
Pass_Outcome run_pass(Parameter_State& state, const Crystal_Structure* structure, bool kikuchi);

}  // namespace orlenta
