/*
 * Turns two or three screen positions into distances and unsigned angles, and checks such
 * measurements. The check stands apart from the conversion because the zone search also runs it on
 * the spots of a query, which need not come from positions.
 */
#include "indexing/measured_spots.h"
#include "base/units.h"

#include <cmath>
#include <numbers>
#include <string>

#include "crystal/crystal_catalogue.h"

namespace orlenta {
namespace {

constexpr std::size_t min_spots = 2;
constexpr std::size_t max_spots = 3;

// The cross product's size and the dot product give atan2 an angle from 0 to 180 degrees without
// dividing by the lengths. For (1, 0) and (-1, 1) they are 1 and -1, which gives 135.
double angle_between(const Screen_Position& p, const Screen_Position& q) {
  return degrees(std::atan2(std::fabs(p.x * q.y - p.y * q.x), p.x * q.x + p.y * q.y));
}

}  // namespace

Result<Measured_Spots> measure_spots(std::span<const Screen_Position> positions) {
  // Must come first: the code below reads positions 0 and 1 unconditionally.
  if (positions.size() < min_spots || positions.size() > max_spots) {
    return failure("give 2 or 3 spots, not " + std::to_string(positions.size()));
  }
  Measured_Spots spots;
  for (const Screen_Position& p : positions) {
    spots.radii.push_back(std::hypot(p.x, p.y));
  }
  // The order 1-2, 1-3, 2-3 is the one the zone search pairs angles with spots by.
  spots.angles.push_back(angle_between(positions[0], positions[1]));
  if (positions.size() == max_spots) {
    spots.angles.push_back(angle_between(positions[0], positions[2]));
    spots.angles.push_back(angle_between(positions[1], positions[2]));
  }
  if (Status checked = check_measured_spots(spots); !checked) {
    return failure(checked.error());
  }
  return spots;
}

Status check_measured_spots(const Measured_Spots& spots) {
  const std::size_t count = spots.radii.size();
  if (count < min_spots || count > max_spots) {
    return failure("give 2 or 3 spots, not " + std::to_string(count));
  }
  for (const double radius : spots.radii) {
    // Negated as a whole so that NaN is refused too, as is a spot on the direct beam, whose R is
    // 0.
    if (!(std::isfinite(radius) && radius > 0)) {
      return failure("a spot's R must be positive, not " + std::to_string(radius) + " mm");
    }
  }
  const std::size_t min_angles = count == min_spots ? 1 : 2;
  const std::size_t max_angles = count == min_spots ? 1 : 3;
  if (spots.angles.size() < min_angles || spots.angles.size() > max_angles) {
    return failure(count == min_spots
                       ? "two spots need 1 angle, not " + std::to_string(spots.angles.size())
                       : "three spots need 2 or 3 angles, not " +
                             std::to_string(spots.angles.size()));
  }
  for (const double angle : spots.angles) {
    // Both bounds are strict, so spots in line with the direct beam, on the same side or on
    // opposite sides, are refused.
    if (!(angle > 0 && angle < max_angle_degrees)) {
      return failure("an angle between spots must lie strictly between 0 and 180 degrees, not " +
                     std::to_string(angle));
    }
  }
  return {};
}

}  // namespace orlenta
