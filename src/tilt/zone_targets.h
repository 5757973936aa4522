// Where the holder can go from here: the zone axes it can bring onto the beam and their angles.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "crystal/miller_index.h"
#include "indexing/zone_identification.h"
#include "tilt/crystal_orientation.h"
#include "tilt/holder.h"

namespace orlenta {

// The largest max_index taken: (2 n + 1)^3 directions are tried.
inline constexpr int largest_target_index = 12;
inline constexpr int default_target_index = 3;

// Every direction with components up to max_index in lowest terms, both senses, u then v then
// w from -max_index up.
std::vector<Zone_Axis> directions_up_to(int max_index);

// What the pattern shows now and how the holder stands.
struct Tilt_Query {
  Indexing_Crystal crystal;     // the cell and the Laue group that names families
  Zone_Axis zone;               // the zone on the beam now
  Miller_Index spot;            // a reflection of that zone
  double spot_angle_deg = 0.0;  // its direction on the pattern, counterclockwise from +x
  Holder_Angles current;        // the holder's angles now
  Holder_Profile profile;
  int max_index = default_target_index;  // the largest |u|, |v|, |w| of the zones listed
};

// One zone axis on the beam.
struct Tilt_Target {
  Zone_Axis zone;    // in lowest terms; [u v w] points towards the source
  Zone_Axis family;  // the name of its family under the Laue group (family_name)
  Holder_Angles angles;
  double angle_deg = 0.0;  // between this zone and the one on the beam now, 0..180
};

// The crystal as the holder holds it at alpha = beta = 0; a failure for a cell that is no
// cell, a zone or spot that gives no orientation, a holder profile out of its rules or current
// angles beyond its limits.
Result<Crystal_Orientation> untilted_orientation(const Tilt_Query& query);

// The zone on the beam now at the current angles, then every other direction with components
// up to max_index (in lowest terms, both senses, equivalents each on its own) that the holder
// brings onto the beam within its limits, by the angle from the current zone (to 1e-6 degrees),
// then the simpler zone. A failure as untilted_orientation, for a max_index
// outside 1..largest_target_index or a Laue group that is no group.
Result<std::vector<Tilt_Target>> reachable_zones(const Tilt_Query& query);

// The angles that bring one zone onto the beam, or why they cannot.
struct Target_Answer {
  std::optional<Tilt_Target> target;  // nothing when the holder cannot reach it
  std::string reason;                 // why, when it cannot
};

// The answer for `zone` (any index, taken in lowest terms); a failure as reachable_zones or for
// the zone [0 0 0].
Result<Target_Answer> zone_target(const Tilt_Query& query, const Zone_Axis& zone);

// The pattern seen once the holder stands at `angles`: `zone` with one of its reflections and
// that reflection's direction on the pattern, degrees counterclockwise from +x.
struct Seen_Zone {
  Zone_Axis zone;
  Miller_Index spot;
  double spot_angle_deg = 0.0;
};

// What the pattern shows after tilting to `zone` at `angles` (a target's): a failure as
// untilted_orientation, for the zone [0 0 0], or when the angles do not bring the zone within
// 0.01 degrees of the beam.
Result<Seen_Zone> seen_after_tilt(const Tilt_Query& query, const Zone_Axis& zone,
                                  const Holder_Angles& angles);

}  // namespace orlenta
