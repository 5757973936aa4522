// Conditions of a Bloch-wave computation: voltage (kV), zone, g_max (nm^-1), tilt (mrad).
#pragma once

#include <cstddef>

#include "crystal/miller_index.h"

namespace orlenta {

// A tilt of the incident beam away from the zone axis: first about the pattern's x axis, then
// about its y axis, both right-handed, in mrad.
struct Beam_Tilt {
  double x_mrad = 0.0;
  double y_mrad = 0.0;
};

// Beams up to this |g| give intensities within 0.005 of those of twice the radius for silicon,
// gallium arsenide and rock salt along low-index zones at 200 kV, up to 100 nm.
inline constexpr double default_gmax_nm_inv = 30.0;
inline constexpr int default_precession_steps = 64;

// Beyond these the eigenproblem takes seconds and its memory grows past any use.
inline constexpr std::size_t max_bloch_beams = 1500;
inline constexpr int max_laue_zones = 3;
inline constexpr int max_precession_steps = 4096;

// What a Bloch-wave computation is asked for, in physical units. The foil normal lies along
// the zone axis.
struct Bloch_Conditions {
  double voltage_kv = 200.0;
  Zone_Axis zone{0, 0, 1};
  double gmax_nm_inv = default_gmax_nm_inv;
  // 0: the zero-order Laue zone; N: also the zones h u + k v + l w = +-1 .. +-N.
  int laue_zones = 0;
  // kappa of the absorptive potential U'_g = kappa U_g; 0 leaves the crystal without loss.
  double absorption = 0.0;
  Beam_Tilt tilt;
  // Semi-angle of the precession cone; 0 is a fixed incidence.
  double precession_mrad = 0.0;
  int precession_steps = default_precession_steps;
};

}  // namespace orlenta
