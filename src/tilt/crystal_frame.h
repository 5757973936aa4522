// The direct and reciprocal vectors of a cell in a Cartesian frame of the crystal.
#pragma once

#include <Eigen/Core>

#include "base/result.h"
#include "crystal/miller_index.h"
#include "crystal/reciprocal_metric.h"
#include "crystal/unit_cell.h"

namespace orlenta {

// The crystal's Cartesian frame: a along x, b in the x-y plane on the side of +y, c with a
// positive z component. The columns of `direct` are a, b, c (nm); those of `reciprocal` are a*,
// b*, c* (nm^-1), so that direct^T reciprocal = 1.
struct Crystal_Frame {
  Eigen::Matrix3d direct = Eigen::Matrix3d::Identity();
  Eigen::Matrix3d reciprocal = Eigen::Matrix3d::Identity();
};

// The frame of the cell with metric `metric`: the Cholesky factor of its direct metric.
Crystal_Frame crystal_frame(const Reciprocal_Metric& metric);

// The frame of `cell`; a failure when it is no cell.
Result<Crystal_Frame> crystal_frame(const Unit_Cell& cell);

// u a + v b + w c, nm.
Eigen::Vector3d direction_vector(const Crystal_Frame& frame, const Zone_Axis& z);

// h a* + k b* + l c*, nm^-1.
Eigen::Vector3d reflection_vector(const Crystal_Frame& frame, const Miller_Index& g);

}  // namespace orlenta
