#include "tools/dynamical_report.h"

#include <algorithm>
#include <string>

#include "dynamical/bloch_solution.h"
#include "indexing/miller_index.h"
#include "physics/unit_cell.h"
#include "tools/report_text.h"

namespace orlenta {

Dynamical_Pass compute_dynamical_pass(const Dynamical_Options& options,
                                      const Crystal_Structure& structure,
                                      const Parameter_State& state,
                                      const Diffraction_Result& result,
                                      const Option_Values& given) {
  Dynamical_Pass pass;
  pass.options = options;
  Bloch_Conditions& conditions = pass.options.conditions;
  conditions.voltage_kv = state.accvolt.value();
  conditions.zone = {static_cast<int>(state.incident_h), static_cast<int>(state.incident_k),
                     static_cast<int>(state.incident_l)};
  // Typed lattice constants override the file's, the fractional coordinates stay.
  Crystal_Structure on_cell = structure;
  on_cell.cell = cell_of(state);
  const Result<Bloch_Solution> solution = solve_bloch(on_cell, conditions);
  if (!solution) {
    const std::string* text = find_option(given, "gmax");
    throw Cli_Error(
        text ? option_error("gmax", *text, solution.error())
             : default_option_error("gmax", json_number(default_gmax_nm_inv), solution.error()));
  }
  pass.beams = solution->beams().size();

  std::vector<std::vector<double>> by_thickness;
  for (const double t : pass.options.thickness_nm) {
    by_thickness.push_back(solution->intensities_at(t));
  }
  pass.spot_intensity.resize(result.indices_all.size());
  for (std::size_t row = 0; row < result.indices_all.size(); ++row) {
    const std::optional<std::size_t> beam =
        solution->beam_row(miller_of(result.indices_all[row], result.hkl_order));
    if (!beam) {
      continue;
    }
    if (*beam == 0) {
      pass.direct_row = row;
    }
    for (const std::vector<double>& intensities : by_thickness) {
      pass.spot_intensity[row].push_back(intensities[*beam]);
    }
  }
  return pass;
}

Pattern_Annotation dynamical_figure_annotation(const Pattern_Annotation& kinematic,
                                               const Dynamical_Pass& pass) {
  Pattern_Annotation drawn = kinematic;
  const auto direct = [&](std::size_t row) { return pass.direct_row == row; };
  double strongest = 0;
  for (std::size_t row = 0; row < pass.spot_intensity.size(); ++row) {
    if (!pass.spot_intensity[row].empty() && !direct(row)) {
      strongest = std::max(strongest, pass.spot_intensity[row].front());
    }
  }
  for (std::size_t row = 0; row < pass.spot_intensity.size(); ++row) {
    const std::vector<double>& intensity = pass.spot_intensity[row];
    if (direct(row)) {
      continue;
    }
    drawn.intensity[row] =
        intensity.empty() || strongest == 0 ? 0.0 : intensity.front() / strongest;
    if (!intensity.empty() && drawn.absence[row] == Absence::symmetry) {
      drawn.absence[row] = Absence::allowed;
      drawn.double_diffraction[row] = 0;
    }
  }
  return drawn;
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
  const std::vector<double>& intensity = pass.spot_intensity[row];
  out << ", \"dynamical_intensity\": ";
  if (intensity.empty()) {
    out << "null";
    return;
  }
  out << "[";
  for (std::size_t i = 0; i < intensity.size(); ++i) {
    out << (i == 0 ? "" : ", ") << json_number(intensity[i]);
  }
  out << "]";
}

void write_dynamical_csv_header(std::ostream& out, const Dynamical_Pass& pass) {
  for (const double t : pass.options.thickness_nm) {
    out << ",dynamical_" << csv_number(t) << "nm";
  }
}

void write_dynamical_csv_row(std::ostream& out, const Dynamical_Pass& pass, std::size_t row) {
  const std::vector<double>& intensity = pass.spot_intensity[row];
  for (std::size_t i = 0; i < pass.options.thickness_nm.size(); ++i) {
    out << ',' << (intensity.empty() ? std::string() : csv_number(intensity[i]));
  }
}

}  // namespace orlenta
