#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <vector>

#include "control/parameter_state.h"
#include "physics/diffraction_result.h"
#include "structure/crystal_structure.h"
#include "structure/pattern_annotation.h"
#include "tools/cli_options.h"
#include "tools/dynamical_options.h"

namespace orlenta {

// The dynamical intensities of a pass at the thicknesses asked for.
struct Dynamical_Pass {
  Dynamical_Options options;
  std::size_t beams = 0;
  // Row-aligned with Diffraction_Result::indices_all: one intensity per thickness (fractions of
  // the incident beam), empty for a spot outside the beam set.
  std::vector<std::vector<double>> spot_intensity;
  std::optional<std::size_t> direct_row;  // the row of 0 0 0
};

// Solves `structure` on the pass's cell, along its zone at its voltage, and evaluates every
// thickness. Throws Cli_Error naming --gmax when g_max holds no beam or too many.
Dynamical_Pass compute_dynamical_pass(const Dynamical_Options& options,
                                      const Crystal_Structure& structure,
                                      const Parameter_State& state,
                                      const Diffraction_Result& result, const Option_Values& given);

// The annotation the figure draws: the kinematic one with the dynamical intensities at the
// first thickness relative to the strongest diffracted beam (the direct beam 1), a forbidden
// reflection among the beams drawn as the intensity it has, a spot outside the beam set as 0.
Pattern_Annotation dynamical_figure_annotation(const Pattern_Annotation& kinematic,
                                               const Dynamical_Pass& pass);

// "  \"dynamical\": {...},\n": thicknesses (nm), beam count, g_max (nm^-1), Laue zones,
// absorption and precession semi-angle (mrad).
void write_dynamical_json(std::ostream& out, const Dynamical_Pass& pass);

// ", \"dynamical_intensity\": [...]" of the spot in `row`, null outside the beam set.
void write_dynamical_spot_json(std::ostream& out, const Dynamical_Pass& pass, std::size_t row);

// The CSV columns: ",dynamical_<t>nm" for each thickness, and the values of the spot in `row`
// (empty outside the beam set).
void write_dynamical_csv_header(std::ostream& out, const Dynamical_Pass& pass);
void write_dynamical_csv_row(std::ostream& out, const Dynamical_Pass& pass, std::size_t row);

}  // namespace orlenta
