// A crystal's orientation in the pattern frame, from the zone on the beam and a spot's direction.
#pragma once

#include <Eigen/Core>

#include "base/result.h"
#include "crystal/miller_index.h"
#include "tilt/crystal_frame.h"
#include "tilt/holder.h"

namespace orlenta {

// The rotation that takes the crystal's Cartesian frame (see Crystal_Frame) to the pattern
// frame: x right, y up on the screen, z towards the electron source.
struct Crystal_Orientation {
  Eigen::Matrix3d crystal_to_pattern = Eigen::Matrix3d::Identity();
};

// The orientation with `zone` along +z and the reflection `spot`, which must lie in the zone,
// at `spot_angle_deg` counterclockwise from +x. A failure for the zone [0 0 0], the reflection
// (0 0 0) or one outside the zone.
Result<Crystal_Orientation> zone_orientation(const Crystal_Frame& frame, const Zone_Axis& zone,
                                             const Miller_Index& spot, double spot_angle_deg);

// The orientation the holder turns into `orientation` at `angles`, as the crystal lies at
// alpha = beta = 0.
Crystal_Orientation untilted(const Crystal_Orientation& orientation, const Holder_Profile& profile,
                             const Holder_Angles& angles);

// The orientation at `angles` of a crystal that lies as `untilted` at alpha = beta = 0.
Crystal_Orientation tilted(const Crystal_Orientation& untilted, const Holder_Profile& profile,
                           const Holder_Angles& angles);

}  // namespace orlenta
