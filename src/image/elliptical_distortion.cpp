/*
 * Writes out R diag(along, across) R^T for a stretch along a tilted axis; distortion and
 * undistortion swap the two factors, so their matrices are inverses.
 */
#include "image/elliptical_distortion.h"

#include <cmath>

#include "base/units.h"

namespace orlenta {

namespace {

// The symmetric matrix that scales by `along` on the major axis and by `across` across it.
Offset_Matrix axis_scaling(double angle_deg, double along, double across) {
  const double c = std::cos(radians(angle_deg));
  const double s = std::sin(radians(angle_deg));
  return {along * c * c + across * s * s, (along - across) * c * s, along * s * s + across * c * c};
}

}  // namespace

Elliptical_Distortion distortion_of(const Ring_Ellipse& ellipse) {
  return {ellipse.ellipticity(), ellipse.major_axis_degrees()};
}

Offset_Matrix distortion_matrix(const Elliptical_Distortion& d) {
  // The semi-axis ratio is stretch squared: ellipticity 0.1 gives factors 1.0488 and 0.9535, whose
  // ratio is 1.1.
  const double stretch = std::sqrt(1.0 + d.ellipticity);
  return axis_scaling(d.major_axis_deg, stretch, 1.0 / stretch);
}

Offset_Matrix undistortion_matrix(const Elliptical_Distortion& d) {
  const double stretch = std::sqrt(1.0 + d.ellipticity);
  return axis_scaling(d.major_axis_deg, 1.0 / stretch, stretch);
}

bool plausible_distortion(const Elliptical_Distortion& d) {
  // The range test alone would pass a non-finite angle, which makes the matrix NaN.
  return std::isfinite(d.ellipticity) && std::isfinite(d.major_axis_deg) && d.ellipticity >= 0 &&
         d.ellipticity < max_ellipticity;
}

}  // namespace orlenta
