#include "tilt/crystal_frame.h"

#include <Eigen/Cholesky>
#include <Eigen/LU>

namespace orlenta {

Crystal_Frame crystal_frame(const Reciprocal_Metric& metric) {
  Eigen::Matrix3d g;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      g(i, j) = metric.direct[i][j];
    }
  }
  // G = L L^T with L lower triangular: the rows of L are a, b, c in the frame where a lies
  // along x and b in the x-y plane.
  const Eigen::Matrix3d lower = g.llt().matrixL();
  Crystal_Frame frame;
  frame.direct = lower.transpose();
  frame.reciprocal = frame.direct.inverse().transpose();
  return frame;
}

Result<Crystal_Frame> crystal_frame(const Unit_Cell& cell) {
  Result<Reciprocal_Metric> metric = reciprocal_metric(cell);
  if (!metric) {
    return failure(metric.error());
  }
  return crystal_frame(*metric);
}

Eigen::Vector3d direction_vector(const Crystal_Frame& frame, const Zone_Axis& z) {
  return frame.direct * Eigen::Vector3d(z.u, z.v, z.w);
}

Eigen::Vector3d reflection_vector(const Crystal_Frame& frame, const Miller_Index& g) {
  return frame.reciprocal * Eigen::Vector3d(g.h, g.k, g.l);
}

}  // namespace orlenta
