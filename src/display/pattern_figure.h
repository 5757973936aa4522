#pragma once

#include <string>

#include "control/parameter_state.h"
#include "display/figure.h"
#include "physics/diffraction_result.h"

namespace orlenta {

// The text of one Miller index: digits, with \overline{...} for a negative value.
std::string hkl_str(long long q);

// The math source of a label: "$(h\ k\ l)$" with hkl_str of each index.
std::string hkl_label(long long h, long long k, long long l);

// How far a label sits below its spot, mm on the screen: a fifth of the mean scaled reciprocal
// length, projected like the spots (0.2 x rec_const_ave x cameraC x 1000).
double label_offset(const Diffraction_Result& result, const Parameter_State& state);

// The pattern figure of a pass: allowed spots, labels, extinct spots and labels, range, grid.
// A result without any allowed spot (or with a failure) gives an empty plot: no range, no
// element, and `message` telling why.
Figure build_pattern_figure(const Diffraction_Result& result, const Parameter_State& state);

}  // namespace orlenta
