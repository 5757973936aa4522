// Conversions between the units parameters are typed in and those the computation uses.
#pragma once

#include <numbers>

namespace orlenta {

// Conversions between the units the parameters are typed in and those the computation uses.

inline constexpr double degrees_per_half_turn = 180.0;

// An angle in degrees, in radians.
constexpr double radians(double degrees) {
  return degrees * std::numbers::pi / degrees_per_half_turn;
}

// An angle in radians, in degrees.
constexpr double degrees(double radians) {
  return radians * degrees_per_half_turn / std::numbers::pi;
}

inline constexpr double mm_per_metre = 1000.0;

// Files of crystal structures and detectors give lengths in angstroms; Orlenta's are in nm.
inline constexpr double angstrom_per_nm = 10.0;

// The allowable deviation is typed as a percentage and computed with as a fraction.
inline constexpr double percent_per_fraction = 100.0;

}  // namespace orlenta
