/*
 * Works out which zone axes a double-tilt holder can bring onto the beam, at what angles, and what
 * the pattern then shows. Each question first goes through tilt_setting, which checks the query
 * and takes the orientation seen at the current angles back to zero tilt. target_of then solves
 * the holder angles for one zone from that setting. reachable_zones keeps the targets within the
 * limits and sorts them, zone_target explains a miss in words, and seen_after_tilt goes the other
 * way, from given angles to the pattern.
 */
#include "tilt/zone_targets.h"

#include <Eigen/Geometry>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <tuple>

#include "base/units.h"
#include "indexing/index_text.h"
#include "tilt/direction_family.h"

namespace orlenta {
namespace {

// Everything the targets are computed from.
struct Tilt_Setting {
  Crystal_Frame frame;
  Crystal_Orientation untilted;
  std::vector<Index_Operation> group;
  Eigen::Vector3d current;  // the current zone's unit vector in the crystal frame
};

// The one place where a query is validated. The frame comes first because the orientation is built
// on it, and the profile is checked before its limits are used to judge the current angles.
Result<Tilt_Setting> tilt_setting(const Tilt_Query& query) {
  Result<Crystal_Frame> frame = crystal_frame(query.crystal.cell);
  if (!frame) {
    return failure(frame.error());
  }
  if (Status profile = check_holder_profile(query.profile); !profile) {
    return failure(profile.error());
  }
  if (!std::isfinite(query.current.alpha_deg) || !std::isfinite(query.current.beta_deg) ||
      !within_limits(query.profile, query.current)) {
    return failure("the holder's current angles lie beyond its limits");
  }
  Result<Crystal_Orientation> seen =
      zone_orientation(*frame, query.zone, query.spot, query.spot_angle_deg);
  if (!seen) {
    return failure(seen.error());
  }
  Result<std::vector<Index_Operation>> group = crystal_laue_group(query.crystal);
  if (!group) {
    return failure(group.error());
  }
  Tilt_Setting setting;
  setting.frame = *frame;
  // The pattern shows the crystal already tilted, whereas angles_to_beam expects directions as
  // they lie at alpha = beta = 0.
  setting.untilted = untilted(*seen, query.profile, query.current);
  setting.group = std::move(*group);
  setting.current = direction_vector(*frame, query.zone).normalized();
  return setting;
}

// The setting for a question about one zone, which must be a direction.
Result<Tilt_Setting> setting_for_zone(const Tilt_Query& query, const Zone_Axis& zone) {
  // Caught before any work, since a zero vector cannot be normalised and has no angles.
  if (zone == Zone_Axis{}) {
    return failure("the zone [0 0 0] is no direction");
  }
  return tilt_setting(query);
}

double angle_between(const Eigen::Vector3d& x, const Eigen::Vector3d& y) {
  // atan2 of the cross and dot products stays accurate near 0 and 180 degrees, where acos loses
  // digits, and needs no unit vectors.
  return degrees(std::atan2(x.cross(y).norm(), x.dot(y)));
}

// The target for a direction in lowest terms, whether the holder reaches it or not.
Tilt_Target target_of(const Tilt_Setting& setting, const Holder_Profile& profile,
                      const Zone_Axis& zone) {
  const Eigen::Vector3d t = direction_vector(setting.frame, zone).normalized();
  Tilt_Target target;
  target.zone = zone;
  target.family = family_name(setting.group, zone);
  target.angles = angles_to_beam(profile, setting.untilted.crystal_to_pattern * t);
  // Measured in the crystal frame, so it does not depend on how the holder stands.
  target.angle_deg = angle_between(t, setting.current);
  return target;
}

int index_sum(const Zone_Axis& z) {
  return std::abs(z.u) + std::abs(z.v) + std::abs(z.w);
}

// Angles equal to rounding (equivalent zones' angles differ in the last bits) count as equal.
constexpr double angle_steps_per_degree = 1e6;

// How the targets are listed: by angle from the current zone, then the simpler zone, then the
// larger w, v, u.
std::tuple<long long, int, int, int, int> order_key(const Tilt_Target& t) {
  // Negated indices put the larger first in an ascending sort. From [0 0 1] in a cubic crystal the
  // zones at 45 degrees tie on angle and sum, and come out as [0 1 1], [1 0 1], [-1 0 1], [0 -1
  // 1].
  return {std::llround(t.angle_deg * angle_steps_per_degree), index_sum(t.zone), -t.zone.w,
          -t.zone.v, -t.zone.u};
}

// Two decimals, never "-0.00".
std::string degrees_text(double value) {
  constexpr double hundredths = 100;
  const double rounded = std::round(value * hundredths) / hundredths;
  char text[32];
  // A value such as -0.004 rounds to negative zero, which compares equal to 0 and is replaced by a
  // plain 0.0.
  std::snprintf(text, sizeof text, "%.2f", rounded == 0 ? 0.0 : rounded);
  return text;
}

std::string zone_text(const Zone_Axis& z) {
  return zone_text(z, Index_Notation::three);
}

// To be called only for a target that within_limits has refused. That test allows slightly more
// than the limit, so a refused angle is also beyond it here and `limits` is never left empty.
std::string unreachable_reason(const Tilt_Target& target, const Holder_Profile& profile) {
  const bool alpha_beyond = std::fabs(target.angles.alpha_deg) > profile.alpha_limit_deg;
  const bool beta_beyond = std::fabs(target.angles.beta_deg) > profile.beta_limit_deg;
  std::string limits;
  if (alpha_beyond) {
    limits = "the alpha limit of " + degrees_text(profile.alpha_limit_deg) + " degrees";
  }
  if (beta_beyond) {
    limits += (alpha_beyond ? " and " : "") + std::string("the beta limit of ") +
              degrees_text(profile.beta_limit_deg) + " degrees";
  }
  return zone_text(target.zone) + " lies " + degrees_text(target.angle_deg) +
         " degrees from the current zone and needs alpha " + degrees_text(target.angles.alpha_deg) +
         ", beta " + degrees_text(target.angles.beta_deg) + " degrees: beyond " + limits;
}

}  // namespace

std::vector<Zone_Axis> directions_up_to(int max_index) {
  std::vector<Zone_Axis> directions;
  const int n = max_index;
  for (int u = -n; u <= n; ++u) {
    for (int v = -n; v <= n; ++v) {
      for (int w = -n; w <= n; ++w) {
        const Zone_Axis zone{u, v, w};
        // Drops multiples, which point the same way: [2 2 0] goes and [1 1 0] stays. For max_index
        // 1 this leaves 26 of the 27 triples.
        if (zone != Zone_Axis{} && lowest_terms(zone) == zone) {
          directions.push_back(zone);
        }
      }
    }
  }
  return directions;
}

// Runs the whole of tilt_setting, so it also fails when the Laue group cannot be made;
// stereogram() relies on that.
Result<Crystal_Orientation> untilted_orientation(const Tilt_Query& query) {
  Result<Tilt_Setting> setting = tilt_setting(query);
  if (!setting) {
    return failure(setting.error());
  }
  return setting->untilted;
}

Result<std::vector<Tilt_Target>> reachable_zones(const Tilt_Query& query) {
  if (query.max_index < 1 || query.max_index > largest_target_index) {
    return failure("the largest index must lie within 1 to " +
                   std::to_string(largest_target_index));
  }
  Result<Tilt_Setting> setting = tilt_setting(query);
  if (!setting) {
    return failure(setting.error());
  }
  const Zone_Axis current = lowest_terms(query.zone);
  Tilt_Target on_beam = target_of(*setting, query.profile, current);
  // The holder's real angles replace the solved ones, which need not agree: at alpha 90, beta 20
  // the zone lies along the beta axis, and angles_to_beam answers beta 0.
  on_beam.angles = query.current;
  on_beam.angle_deg = 0.0;
  // Listed whatever its indices, even above max_index; the loop below skips it so that it does not
  // appear twice.
  std::vector<Tilt_Target> targets{on_beam};

  for (const Zone_Axis& zone : directions_up_to(query.max_index)) {
    if (zone == current) {
      continue;
    }
    Tilt_Target target = target_of(*setting, query.profile, zone);
    if (within_limits(query.profile, target.angles)) {
      targets.push_back(target);
    }
  }
  // The current zone stays first; the rest by angle, then the simpler and the named first.
  std::stable_sort(
      targets.begin() + 1, targets.end(),
      [](const Tilt_Target& x, const Tilt_Target& y) { return order_key(x) < order_key(y); });
  return targets;
}

// A zone out of reach is an answer, not a failure: either `target` is set or `reason` is filled.
// The zone is reduced first, so [2 0 2] is answered as [1 0 1].
Result<Target_Answer> zone_target(const Tilt_Query& query, const Zone_Axis& zone) {
  Result<Tilt_Setting> setting = setting_for_zone(query, zone);
  if (!setting) {
    return failure(setting.error());
  }
  const Zone_Axis reduced = lowest_terms(zone);
  Tilt_Target target = target_of(*setting, query.profile, reduced);
  if (reduced == lowest_terms(query.zone)) {
    target.angles = query.current;
    target.angle_deg = 0.0;
  }
  Target_Answer answer;
  if (within_limits(query.profile, target.angles)) {
    answer.target = target;
  } else {
    answer.reason = unreachable_reason(target, query.profile);
  }
  return answer;
}

Result<Seen_Zone> seen_after_tilt(const Tilt_Query& query, const Zone_Axis& zone,
                                  const Holder_Angles& angles) {
  Result<Tilt_Setting> setting = setting_for_zone(query, zone);
  if (!setting) {
    return failure(setting.error());
  }
  const Zone_Axis reduced = lowest_terms(zone);
  const Crystal_Orientation now = tilted(setting->untilted, query.profile, angles);
  // Leaves room for angles rounded to two decimals: 0.005 degrees off on both axes moves the zone
  // by about 0.007.
  constexpr double on_beam_deg = 0.01;
  const Eigen::Vector3d t =
      now.crystal_to_pattern * direction_vector(setting->frame, reduced).normalized();
  if (angle_between(t, Eigen::Vector3d::UnitZ()) > on_beam_deg) {
    return failure("these angles do not bring " + zone_text(reduced) + " onto the beam");
  }
  // [u v w] x [1 0 0] and the like have a zero zone product with [u v w]; one is not zero.
  const Miller_Index crossings[] = {
      {0, reduced.w, -reduced.v}, {-reduced.w, 0, reduced.u}, {reduced.v, -reduced.u, 0}};
  // The search cannot run off the end, because setting_for_zone has refused [0 0 0].
  const Miller_Index* g = std::find_if(std::begin(crossings), std::end(crossings),
                                       [](const Miller_Index& c) { return c != Miller_Index{}; });
  // Passed through Zone_Axis to be reduced: [1 2 2] gives (0 2 -2), hence the spot (0 1 -1).
  const Zone_Axis lowest = lowest_terms(Zone_Axis{g->h, g->k, g->l});
  const Miller_Index spot{lowest.u, lowest.v, lowest.w};
  const Eigen::Vector3d seen = now.crystal_to_pattern * reflection_vector(setting->frame, spot);
  // The spot is normal to a zone now on the beam, so it lies in the pattern plane and x and y
  // alone give its direction.
  return Seen_Zone{reduced, spot, degrees(std::atan2(seen.y(), seen.x()))};
}

}  // namespace orlenta
