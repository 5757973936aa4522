#pragma once

#include <string>

#include "diffraction_result.h"
#include "figure.h"
#include "parameter_state.h"

namespace orlenta {

// The text of one Miller index: digits, with \overline{...} for a negative value.
std::string hkl_str(long long q);

// The math source of a label: "$(h\ k\ l)$" with hkl_str of each index.
std::string hkl_label(long long h, long long k, long long l);

// The pattern figure of a pass: allowed spots, labels, extinct spots and labels, range, grid.
Figure build_pattern_figure(const Diffraction_Result& result, const Parameter_State& state);

}  // namespace orlenta
