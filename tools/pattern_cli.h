// orlenta-pattern: the pattern of the parameters given as options, as JSON or CSV.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "figure/figure.h"
#include "physics/compute_pattern.h"
#include "physics/kikuchi_lines.h"
#include "powder/powder_rings.h"
#include "session/parameter_state.h"
#include "structure/crystal_structure.h"
#include "structure/pattern_annotation.h"
#include "tools/cli_options.h"
#include "tools/dynamical_report.h"
#include "tools/pattern_options.h"

namespace orlenta {

// One pass of orlenta-pattern as the writers take it: the state after the computation, the
// structure of --cif with its annotation, the dynamical pass, the strength of the Kikuchi lines
// (none without --cif and --kikuchi), the polycrystalline rings of --rings, and the figure of
// --output.
struct Pattern_Pass {
  Parameter_State state;
  std::optional<Crystal_Structure> structure;
  Pattern_Computation computation;
  std::optional<Pattern_Annotation> annotation;
  std::optional<Dynamical_Pass> dynamical;
  Reflection_Strength kikuchi_strength;
  std::optional<std::vector<Powder_Ring>> rings;
  Figure figure;
};

// The pass of the options `given`, checked as the tool checks them; throws Cli_Error with the
// option, its value and the rule broken, or the reason the pattern is refused.
Pattern_Pass run_pattern_pass(Option_Values given, const Output_Settings& settings);

// Throws Cli_Error when `output` is the file of --image or --cif.
void refuse_output_over_input(const Option_Values& given, const std::string& output);

// orlenta-pattern: computes the pattern of the parameters given as options, each value taken
// through the same conversions and acceptance rules as RUN, and writes it to `out` as JSON or
// CSV; with --output it also saves the figure as an image through the same path as Save.
// `arguments` are the command-line arguments after the program name. Errors go to `err`,
// with nothing on `out`. Returns the exit status: 0, or 2 for any error.
int run_pattern_cli(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err);

}  // namespace orlenta
