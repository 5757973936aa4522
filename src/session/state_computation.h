// The core's computations on the input form's record: each on the request the record holds.
#pragma once

#include "dynamical/bloch_conditions.h"
#include "physics/cell_geometry.h"
#include "physics/compute_pattern.h"
#include "physics/kikuchi_lines.h"
#include "session/parameter_state.h"
#include "structure/crystal_structure.h"
#include "structure/pattern_annotation.h"

namespace orlenta {

// The pass of the form: replaces spotD in the state by the fraction of request_from_state, so
// that a pass without a new RUN divides the stored fraction once more, then computes it.
Pattern_Computation compute_pattern(Parameter_State& state);

// The geometry of the cell, beam and voltage of `state` (accvolt, a, b, c, alpha, beta, gamma,
// incident_h, incident_k, incident_l); spotD is left alone.
Cell_Geometry make_cell_geometry(const Parameter_State& state);

// The annotation of the pass that `state` computed: its cell (typed constants override the
// file's, the fractional coordinates stay) and its beam.
Pattern_Annotation annotate_pattern(const Diffraction_Result& result, const Parameter_State& state,
                                    const Crystal_Structure& structure);

// |F|^2 of each reflection of `structure` on the cell of `state` (typed constants override the
// file's), electron scattering factors.
Reflection_Strength kikuchi_strength(const Crystal_Structure& structure,
                                     const Parameter_State& state);

// `options` (g_max, Laue zones, absorption, tilt, precession) at the pass's voltage and zone.
Bloch_Conditions pass_conditions(const Parameter_State& state, Bloch_Conditions options = {});

// `structure` on the pass's cell: typed lattice constants override the file's, the fractional
// coordinates stay.
Crystal_Structure on_pass_cell(const Crystal_Structure& structure, const Parameter_State& state);

}  // namespace orlenta
