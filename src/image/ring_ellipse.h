// Elliptical distortion of a ring pattern, with the true ring radius in pixels.
#pragma once

#include <algorithm>
#include <cmath>

namespace orlenta {

// The elliptical distortion of a ring pattern: a ring of true radius rho (px) lies where
// d^T M d = rho^2, d = (x - x0, y - y0) in pixels (x along a row, y down a column), M symmetric
// with determinant 1, so rho is the geometric mean of the ring's two semi-axes.
struct Ring_Ellipse {
  double centre_x_px = 0.0;
  double centre_y_px = 0.0;
  double m_xx = 1.0;
  double m_xy = 0.0;
  double m_yy = 1.0;

  // The true radius rho of the ring through the pixel position (x, y).
  double radius_px(double x, double y) const {
    const double dx = x - centre_x_px;
    const double dy = y - centre_y_px;
    return std::sqrt(std::max(0.0, m_xx * dx * dx + 2 * m_xy * dx * dy + m_yy * dy * dy));
  }

  // Major over minor semi-axis, minus 1.
  double ellipticity() const;

  // The direction of the major axis from +x toward +y (down), degrees in [0, 180).
  double major_axis_degrees() const;
};

}  // namespace orlenta
