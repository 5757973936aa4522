/*
 * Builds the rotation from the crystal's Cartesian frame to the pattern frame out of a zone axis
 * and one spot's direction, and carries such a rotation to and from the holder's zero position.
 * The two holder functions undo each other when given the same profile and angles, because the
 * transpose of a rotation is its inverse.
 */
#include "tilt/crystal_orientation.h"

#include <Eigen/Geometry>
#include <cmath>

#include "base/units.h"

namespace orlenta {

Result<Crystal_Orientation> zone_orientation(const Crystal_Frame& frame, const Zone_Axis& zone,
                                             const Miller_Index& spot, double spot_angle_deg) {
  if (zone == Zone_Axis{}) {
    return failure("the zone [0 0 0] is no direction");
  }
  if (spot == Miller_Index{}) {
    return failure("the reflection (0 0 0) is the direct beam");
  }
  // A zero product means that g is perpendicular to t; without it the triad below would not be
  // orthonormal.
  if (zone_product(spot, zone) != 0) {
    return failure("the reflection does not lie in the zone");
  }
  if (!std::isfinite(spot_angle_deg)) {
    return failure("the spot's angle must be a finite number of degrees");
  }
  // The crystal frame's orthonormal triad (g, t x g, t) goes to (e, z x e, z), e the spot's
  // direction on the screen.
  const Eigen::Vector3d t = direction_vector(frame, zone).normalized();
  const Eigen::Vector3d g = reflection_vector(frame, spot).normalized();
  Eigen::Matrix3d crystal;
  crystal << g, t.cross(g), t;
  const double angle = radians(spot_angle_deg);
  Eigen::Matrix3d pattern;
  pattern << Eigen::Vector3d(std::cos(angle), std::sin(angle), 0),
      Eigen::Vector3d(-std::sin(angle), std::cos(angle), 0), Eigen::Vector3d::UnitZ();
  // The transpose serves as the inverse of the orthonormal triad. With a spot angle of 90 degrees,
  // g lands on (0, 1, 0), straight up the screen.
  return Crystal_Orientation{pattern * crystal.transpose()};
}

Crystal_Orientation untilted(const Crystal_Orientation& orientation, const Holder_Profile& profile,
                             const Holder_Angles& angles) {
  return {specimen_rotation(profile, angles).transpose() * orientation.crystal_to_pattern};
}

Crystal_Orientation tilted(const Crystal_Orientation& untilted, const Holder_Profile& profile,
                           const Holder_Angles& angles) {
  return {specimen_rotation(profile, angles) * untilted.crystal_to_pattern};
}

}  // namespace orlenta
