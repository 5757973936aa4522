// Pattern figure of a pass: spots, Miller-index labels, extinct spots, range and grid.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "figure/figure.h"
#include "physics/diffraction_result.h"
#include "physics/kikuchi_lines.h"
#include "powder/powder_rings.h"
#include "session/parameter_state.h"
#include "structure/pattern_annotation.h"

namespace orlenta {

// The text of one Miller index: digits, with \overline{...} for a negative value.
std::string hkl_str(long long q);

// The math source of a label: "$(h\ k\ l)$" with hkl_str of each index.
std::string hkl_label(long long h, long long k, long long l);

// The math source of a four-index label: "$(h\ k\ i\ l)$" with i = -(h + k).
std::string hkil_label(long long h, long long k, long long l);

// How far a label sits below its spot, mm on the screen: a fifth of the mean scaled reciprocal
// length, projected like the spots (0.2 x rec_const_ave x cameraC x 1000).
double label_offset(const Diffraction_Result& result, const Parameter_State& state);

// What the figure shows besides the allowed spots.
struct Figure_Switches {
  bool labels = true;       // Miller-index labels
  bool grid = true;         // grid lines
  bool extinct = true;      // extinct spots (and their labels) in grey
  bool four_index = false;  // labels (h k i l); meant for cells on hexagonal axes only
  bool kikuchi = false;     // Kikuchi line pairs of the low-index reflections
  bool rings = false;       // the polycrystalline rings of the crystal in place of the spots
};

// The marker measure of a spot of `weight`, square points: 5 points across at weight 1.
double spot_size_pt2(double weight);

// Whether the figure draws the extinct spots: when asked to, and for a centred lattice or a
// crystal structure only.
bool draws_extinct(const Parameter_State& state, const Figure_Switches& switches,
                   bool with_structure = false);

// The switches as the input window leaves them in the state (midx, gl, extinct, fidx,
// kikuchi, rings; 1 is on). Four-index labels only where the state's cell lies on hexagonal axes.
Figure_Switches switches_of(const Parameter_State& state);

// The pattern figure of a pass: allowed spots, labels, extinct spots and labels, range, grid,
// and the notes of how it was made. `state` is the state after the computation (spotD holds the
// fraction). A result without any allowed spot (or with a failure) gives an empty plot: no
// range, no element, and `message` telling why. With the `annotation` of a crystal structure the
// allowed spots' areas follow their relative intensities, the spots it finds absent are the
// extinct ones, and those that may appear by double diffraction are grey rings. A crystal
// tilted off the zone (the state's tilt) adds the Laue circle as a dashed path, and the
// kikuchi switch the lines of kikuchi_drawings, both cut at the range.
// A `kikuchi_strength` keeps the lines to the strong reflections (see kikuchi_reflections).
// With the rings switch and the pass's `rings` (see pattern_rings) the plot keeps its range, grid
// and header but shows the polycrystalline rings with their labels in place of the spots, the
// Laue circle and the Kikuchi lines; weighted by intensity with an annotation, alike without.
Figure build_pattern_figure(const Diffraction_Result& result, const Parameter_State& state,
                            const Figure_Switches& switches,
                            const Pattern_Annotation* annotation = nullptr,
                            const Reflection_Strength& kikuchi_strength = {},
                            const std::vector<Powder_Ring>* rings = nullptr);

// The plot's range of a result: the span of all its spots, allowed and extinct; nothing for a
// failure, a result without an allowed spot or spots without a finite position.
std::optional<Axis_Range> pattern_range(const Diffraction_Result& result);

// The same with the state's own switches.
Figure build_pattern_figure(const Diffraction_Result& result, const Parameter_State& state);

// The parameters of the pass (system, lattice, cell, zone, voltage, camera constant, deviation,
// order) and the program version, as notes for a saved file.
std::vector<Figure_Note> pattern_notes(const Parameter_State& state);

}  // namespace orlenta
