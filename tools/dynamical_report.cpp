/*
 * Computes the dynamical intensities of one pass and writes them as fragments of a larger JSON or
 * CSV output. compute_dynamical_pass solves the beams once, evaluates that solution at each
 * thickness and fills a Dynamical_Pass, which the writers only read. A spot's row leads through
 * spot_beams to a beam index, and intensities is indexed by thickness first and by that beam
 * second. The JSON fragments carry their own leading or trailing comma, so the caller must place
 * them inside an open object.
 */
#include "tools/dynamical_report.h"

#include <algorithm>
#include <string>

#include "dynamical/bloch_solution.h"
#include "dynamical/dynamical_annotation.h"
#include "dynamical/pass_conditions.h"
#include "session/state_computation.h"
#include "tools/report_text.h"

namespace orlenta {

Dynamical_Pass compute_dynamical_pass(const Dynamical_Options& options,
                                      const Crystal_Structure& structure,
                                      const Parameter_State& state,
                                      const Diffraction_Result& result,
                                      const Option_Values& given) {
  Dynamical_Pass pass;
  pass.options = options;
  // A reference into the pass's own copy of the options, so the conditions completed on the next
  // line are both those solved with and those reported later.
  Bloch_Conditions& conditions = pass.options.conditions;
  conditions = pass_conditions(state, conditions);
  const Result<Bloch_Solution> solution = solve_bloch(on_pass_cell(structure, state), conditions);
  // A failure is put down to g_max: the typed value is named if there is one, otherwise the
  // default.
  if (!solution) {
    const std::string* text = find_option(given, "gmax");
    throw Cli_Error(
        text ? option_error("gmax", *text, solution.error())
             : default_option_error("gmax", json_number(default_gmax_nm_inv), solution.error()));
  }
  pass.beams = solution->beams().size();

  pass.spot_beams = spot_beams(result, solution.value());
  // The order of thickness_nm is kept, which is what makes the CSV values fall under the right
  // header columns.
  for (const double t : pass.options.thickness_nm) {
    pass.intensities.push_back(solution->intensities_at(t));
  }
  return pass;
}

void write_dynamical_json(std::ostream& out, const Dynamical_Pass& pass) {
  const Bloch_Conditions& conditions = pass.options.conditions;
  out << "  \"dynamical\": {\"thickness_nm\": [";
  for (std::size_t i = 0; i < pass.options.thickness_nm.size(); ++i) {
    out << (i == 0 ? "" : ", ") << json_number(pass.options.thickness_nm[i]);
  }
  out << "], \"beams\": " << pass.beams
      << ", \"gmax_nm_inv\": " << json_number(conditions.gmax_nm_inv)
      << ", \"laue_zones\": " << conditions.laue_zones
      << ", \"absorption\": " << json_number(conditions.absorption)
      << ", \"precession_mrad\": " << json_number(conditions.precession_mrad) << "},\n";
}

void write_dynamical_spot_json(std::ostream& out, const Dynamical_Pass& pass, std::size_t row) {
  // `row` must be a valid index into spot_beams; it is not checked here.
  const std::optional<std::size_t> beam = pass.spot_beams[row];
  out << ", \"dynamical_intensity\": ";
  if (!beam) {
    out << "null";
    return;
  }
  out << "[";
  for (std::size_t i = 0; i < pass.intensities.size(); ++i) {
    out << (i == 0 ? "" : ", ") << json_number(pass.intensities[i][*beam]);
  }
  out << "]";
}

void write_dynamical_csv_header(std::ostream& out, const Dynamical_Pass& pass) {
  for (const double t : pass.options.thickness_nm) {
    out << ",dynamical_" << csv_number(t) << "nm";
  }
}

void write_dynamical_csv_row(std::ostream& out, const Dynamical_Pass& pass, std::size_t row) {
  const std::optional<std::size_t> beam = pass.spot_beams[row];
  for (const std::vector<double>& intensities : pass.intensities) {
    // The comma is written even without a beam, so the columns stay aligned: with two thicknesses
    // such a spot adds ",,".
    out << ',' << (beam ? csv_number(intensities[*beam]) : std::string());
  }
}

}  // namespace orlenta
