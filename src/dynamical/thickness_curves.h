// The intensities of chosen beams against thickness, sampled from a solved system.
#pragma once

#include <cstddef>
#include <vector>

#include "crystal/miller_index.h"
#include "dynamical/bloch_solution.h"

namespace orlenta {

struct Thickness_Curve {
  Miller_Index index;
  std::vector<double> intensity;  // fraction of the incident beam, one per thickness
};

struct Thickness_Curves {
  std::vector<double> thickness_nm;  // ascending from 0
  std::vector<Thickness_Curve> curves;
};

// `samples` thicknesses evenly from 0 to `max_nm` (at least two), and a curve for each of
// `indices` that is one of the solution's beams, in the order given; the others are left out.
Thickness_Curves thickness_curves(const Bloch_Solution& solution,
                                  const std::vector<Miller_Index>& indices, double max_nm,
                                  std::size_t samples);

}  // namespace orlenta
