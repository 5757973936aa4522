// Snapping of rounding noise in vector components to exactly zero.
#pragma once

#include <cmath>

namespace orlenta {

// Components that are zero in exact arithmetic (b cos 90 degrees, for instance) come out of the
// trigonometry as rounding noise; a component whose magnitude lies below epsilon (nm, or the
// same number for the dimensionless reciprocal components) becomes exactly 0. A magnitude equal
// to epsilon is kept.
// The snapping epsilon is the wavelength over this.
inline constexpr double snapping_fraction = 1000.0;

inline double snap_component(double component, double epsilon) {
  return std::fabs(component) < epsilon ? 0.0 : component;
}

}  // namespace orlenta
