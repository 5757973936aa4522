// Dynamical intensities of a pass at the thicknesses asked for, written as JSON or CSV.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <vector>

#include "physics/diffraction_result.h"
#include "session/parameter_state.h"
#include "structure/crystal_structure.h"
#include "structure/pattern_annotation.h"
#include "tools/cli_options.h"
#include "tools/dynamical_options.h"

namespace orlenta {

// The dynamical intensities of a pass at the thicknesses asked for.
struct Dynamical_Pass {
  Dynamical_Options options;
  std::size_t beams = 0;
  // Row-aligned with Diffraction_Result::indices_all: the spot's row among the beams.
  std::vector<std::optional<std::size_t>> spot_beams;
  // The intensities of the beams (fractions of the incident beam) at each thickness.
  std::vector<std::vector<double>> intensities;
};

// Solves `structure` on the pass's cell, along its zone at its voltage, and evaluates every
// thickness. Throws Cli_Error naming --gmax when g_max holds no beam or too many.
Dynamical_Pass compute_dynamical_pass(const Dynamical_Options& options,
                                      const Crystal_Structure& structure,
                                      const Parameter_State& state,
                                      const Diffraction_Result& result, const Option_Values& given);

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
