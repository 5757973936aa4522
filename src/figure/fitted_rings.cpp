#include "figure/fitted_rings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/units.h"

namespace orlenta {

std::vector<Pixel_Point> fitted_ring_points(const Ring_Ellipse& ellipse, double radius_px,
                                            int points) {
  // d^T M d = rho^2 along the eigenvectors of M: the semi-axes are rho / sqrt(eigenvalue), the
  // major one along the smaller eigenvalue's.
  const double mean = 0.5 * (ellipse.m_xx + ellipse.m_yy);
  const double spread = std::hypot(0.5 * (ellipse.m_xx - ellipse.m_yy), ellipse.m_xy);
  const double major = radius_px / std::sqrt(mean - spread);
  const double minor = radius_px / std::sqrt(mean + spread);
  const double angle = radians(ellipse.major_axis_degrees());
  const double ux = std::cos(angle);
  const double uy = std::sin(angle);
  std::vector<Pixel_Point> out;
  out.reserve(static_cast<std::size_t>(std::max(points, 0)));
  for (int i = 0; i < points; ++i) {
    const double t = 2 * std::numbers::pi * i / points;
    const double along = major * std::cos(t);
    const double across = minor * std::sin(t);
    out.push_back({ellipse.centre_x_px + along * ux - across * uy,
                   ellipse.centre_y_px + along * uy + across * ux});
  }
  return out;
}

}  // namespace orlenta
