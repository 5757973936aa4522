// Two or three spots measured on a pattern: radii (mm) and the angles between them (degrees).
#pragma once

#include <span>
#include <vector>

#include "base/result.h"

namespace orlenta {

// Two or three spots as measured on a pattern: their distances from the direct beam and the
// angles between them. The handedness of the pattern is not kept: an angle is the unsigned
// angle between two spots, 0 to 180 degrees.
struct Measured_Spots {
  std::vector<double> radii;  // R of spot 1, 2 (, 3), mm
  // Between spots 1 and 2; with three spots also between 1 and 3 and, optionally, between 2
  // and 3 (which tells on which side of spot 1 the third lies), degrees.
  std::vector<double> angles;
};

// A position on the screen relative to the direct beam, mm.
struct Screen_Position {
  double x = 0.0;
  double y = 0.0;
};

// The radii and all angles (1-2, then 1-3 and 2-3) of two or three positions; a failure for
// another count or a spot on the direct beam.
Result<Measured_Spots> measure_spots(std::span<const Screen_Position> positions);

// Nothing when the spots are well formed: 2 or 3 radii, positive and finite; 1 angle for two
// spots, 2 or 3 for three, each strictly between 0 and 180 degrees. Otherwise the rule broken.
Status check_measured_spots(const Measured_Spots& spots);

}  // namespace orlenta
