#include "image/ring_ellipse.h"

#include <cmath>

#include "base/units.h"

namespace orlenta {

double Ring_Ellipse::ellipticity() const {
  const double mean = 0.5 * (m_xx + m_yy);
  const double spread = std::hypot(0.5 * (m_xx - m_yy), m_xy);
  // The semi-axes go as 1 / sqrt(eigenvalue).
  return std::sqrt((mean + spread) / (mean - spread)) - 1.0;
}

double Ring_Ellipse::major_axis_degrees() const {
  // The major axis is the eigenvector of the smaller eigenvalue, at
  // 0.5 atan2(2 m_xy, m_xx - m_yy) + 90 degrees.
  double angle = degrees(0.5 * std::atan2(2 * m_xy, m_xx - m_yy)) + 90.0;
  angle = std::fmod(angle, degrees_per_half_turn);
  return angle < 0 ? angle + degrees_per_half_turn : angle;
}

}  // namespace orlenta
