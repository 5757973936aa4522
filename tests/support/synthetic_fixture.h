// Synthetic recording of a random zone with a shifted centre, rotation and scale error.
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include "random_zones.h"
#include "synthetic_pattern.h"

namespace orlenta::test {

// A synthetic recording of a random zone: the true calibration has a centre shifted from the
// image's middle, a random rotation and a scale off the nominal one by up to 3 %.
struct Synthetic_Case {
  Random_Zone zone;
  Synthetic_Setup setup;
  double nominal_scale = 0.0;  // what the user would type, nm^-1 per pixel
  Pattern_Image image;
};

inline constexpr double max_centre_shift_px = 25;
inline constexpr double max_scale_error = 0.03;

inline Synthetic_Case synthetic_case(Whole system, std::uint32_t seed, int side_px) {
  std::mt19937 random(seed);
  Synthetic_Case c;
  c.zone = random_zone(random, system);
  c.nominal_scale = nominal_scale(c.zone, side_px);
  std::uniform_real_distribution<double> shift(-max_centre_shift_px, max_centre_shift_px);
  std::uniform_real_distribution<double> turn(0, 360);
  std::uniform_real_distribution<double> error(-max_scale_error, max_scale_error);
  c.setup.width_px = side_px;
  c.setup.height_px = side_px;
  c.setup.truth.centre_x_px = side_px / 2.0 + shift(random);
  c.setup.truth.centre_y_px = side_px / 2.0 + shift(random);
  c.setup.truth.rotation_deg = turn(random);
  c.setup.truth.scale_nm_inv_per_px = c.nominal_scale * (1 + error(random));
  c.setup.seed = seed;
  c.image = render_synthetic_pattern(c.zone.spots, c.setup);
  return c;
}

}  // namespace orlenta::test
