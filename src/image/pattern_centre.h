#pragma once

#include <optional>
#include <span>

#include "image/detector_calibration.h"
#include "image/spot_finder.h"

namespace orlenta {

// Where the undiffracted beam hits the detector, and how it was found.
struct Pattern_Centre {
  Pixel_Point centre;
  int votes = 0;  // spot pairs whose midpoint agreed; 0 when the beam's disc gave the centre
};

struct Centre_Options {
  double tolerance_px = 1.5;     // midpoints this close vote together
  std::size_t max_spots = 200;   // the brightest spots vote; pairs grow as their square
  int min_votes = 3;             // fewer agreeing pairs fall back to the beam's disc
  double search_radius_px = 30;  // around the beam's disc, when one was found
};

// The centre of symmetry of the found spots: every pair votes for its midpoint, and the place
// most pairs agree on (refined as the mean of the agreeing midpoints) is the centre, since a
// pattern holds g and -g together. Near the direct beam when its disc is known; the disc's
// centre when too few pairs agree; nothing when neither is available.
std::optional<Pattern_Centre> find_pattern_centre(std::span<const Found_Spot> spots,
                                                  const std::optional<Beam_Disc>& beam,
                                                  const Centre_Options& options = {});

}  // namespace orlenta
