// The camera constant lambda L that turns reciprocal lengths into distances on the screen.
#pragma once

#include "base/units.h"

namespace orlenta {

// lambda L in nm mm, of a wavelength in nm and a camera length in m: a reflection of |g| nm^-1
// lies lambda L |g| mm from the direct beam.
constexpr double camera_constant_nm_mm(double wavelength_nm, double camera_length_m) {
  return wavelength_nm * camera_length_m * mm_per_metre;
}

}  // namespace orlenta
