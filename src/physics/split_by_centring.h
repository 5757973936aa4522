// Splitting the excited points into allowed and extinct sets by the lattice centring.
#pragma once

#include <vector>

#include "base/number.h"
#include "physics/diffraction_result.h"

namespace orlenta {

// Splits the excited points (row-aligned lists in grid order) by the centring of the lattice
// code `bravais` into allowed and extinct sets, each keeping the input order. The result holds
// the excited set too, with hkl_order and rec_const_ave (dimensionless) carried unchanged.
// Code 1 and any code other than 2 to 6 and 8 allow every point. Rows beyond the shorter list
// have no partner and are dropped.
Diffraction_Result split_by_centring(std::vector<Grid_Position> indices_all,
                                     std::vector<Spot> diff_spot_all, Whole hkl_order,
                                     Whole bravais, double rec_const_ave);

}  // namespace orlenta
