/*
 * Projects a crystal's directions onto the plane normal to the beam and gathers the result as one
 * picture. stereogram() takes the crystal at zero tilt from untilted_orientation, turns it to the
 * holder's current angles and sends poles, bands, net and reach through project_direction, the
 * single mapping from direction to point. Circles are built by circle_path, which works out the
 * span above the primitive circle and has arc sample it. low_index_reflections stands apart: it
 * picks reflections in the form stereogram() takes for its bands. Nothing is kept between calls.
 */
#include "tilt/stereogram.h"

#include <Eigen/Geometry>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <tuple>

#include "base/units.h"
#include "tilt/crystal_frame.h"
#include "tilt/direction_family.h"

namespace orlenta {
namespace {

constexpr double far_off = 1e9;
// Below this a length or denominator counts as zero, so that nothing is divided by rounding noise.
constexpr double tiny = 1e-12;

// Samples along t in [from, to], each through the circle's parametrisation.
Plane_Path arc(const Eigen::Vector3d& centre, const Eigen::Vector3d& e1, const Eigen::Vector3d& e2,
               double from, double to, int samples) {
  // Needs at least two samples, since the step divides by samples - 1; circle_path turns fewer
  // away. Both ends are included, so a full turn ends on its first point, to rounding.
  Plane_Path path;
  path.reserve(static_cast<std::size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    const double t = from + (to - from) * i / (samples - 1);
    Eigen::Vector3d d = centre + std::cos(t) * e1 + std::sin(t) * e2;
    // The arc's ends lie on the primitive circle; rounding must not take them below it.
    d.z() = std::max(d.z(), 0.0);
    path.push_back(project_direction(d));
  }
  return path;
}

// The holder's edge: the directions that its extreme angles bring onto the beam, as the
// crystal stands now, once round the rectangle of its limits.
Plane_Path reach_edge(const Holder_Profile& profile, const Eigen::Matrix3d& now, int samples) {
  const double a = profile.alpha_limit_deg;
  const double b = profile.beta_limit_deg;
  // The first corner is repeated so that the fourth side has an end to run to.
  const Holder_Angles corners[] = {{-a, -b}, {a, -b}, {a, b}, {-a, b}, {-a, -b}};
  Plane_Path path;
  for (int side = 0; side < 4; ++side) {
    const Holder_Angles& p = corners[side];
    const Holder_Angles& q = corners[side + 1];
    // Each side stops short of its last point, which the next side starts with. With 181 samples
    // that is 4 * 180 points, plus the closing one.
    for (int i = 0; i < samples - 1; ++i) {
      const double f = static_cast<double>(i) / (samples - 1);
      const Holder_Angles at{p.alpha_deg + (q.alpha_deg - p.alpha_deg) * f,
                             p.beta_deg + (q.beta_deg - p.beta_deg) * f};
      // The direction that R turns onto the beam is R^T z, given as it lies at zero tilt; `now`
      // carries it to where it lies at the current angles. At the current angles themselves the
      // two cancel and give the centre.
      path.push_back(project_direction(now * specimen_rotation(profile, at).transpose() *
                                       Eigen::Vector3d::UnitZ()));
    }
  }
  path.push_back(path.front());
  return path;
}

std::vector<Plane_Path> wulff_net(const Holder_Profile& profile, int samples) {
  const Eigen::Vector3d a = alpha_axis(profile);
  const Eigen::Vector3d b = beta_axis(profile);
  std::vector<Plane_Path> net;
  const int steps = static_cast<int>(std::lround(90.0 / wulff_net_step_deg));
  // For a 10 degree step i runs from -8 to 8. At 90 degrees the great circle would be the
  // primitive circle and the small circle would shrink to a point, so both ends are left out.
  for (int i = 1 - steps; i < steps; ++i) {
    const double k = radians(i * wulff_net_step_deg);
    // The normal turns in the plane of the beta axis and z, so each of these great circles passes
    // through the alpha axis.
    net.push_back(
        circle_path(std::cos(k) * b + std::sin(k) * Eigen::Vector3d::UnitZ(), 0.0, samples));
    if (i != 0) {
      net.push_back(circle_path(a, i * wulff_net_step_deg, samples));
    }
  }
  return net;
}

// The representative of g and -g: its first non-zero index positive.
bool leads_positive(const Miller_Index& g) {
  const int first = g.h != 0 ? g.h : (g.k != 0 ? g.k : g.l);
  return first > 0;
}

}  // namespace

// Dividing by 1 + z gives sin rho / (1 + cos rho) = tan(rho / 2): a direction 60 degrees from the
// beam lands at r = 0.577. Directions below the plane are projected too, at r > 1, so callers that
// want the near hemisphere must select it themselves.
Plane_Point project_direction(const Eigen::Vector3d& direction) {
  const Eigen::Vector3d d = direction.normalized();
  const double denominator = 1.0 + d.z();
  if (denominator < tiny) {
    return {far_off, 0.0};
  }
  return {d.x() / denominator, d.y() / denominator};
}

Plane_Path circle_path(const Eigen::Vector3d& normal, double offset_deg, int samples) {
  const Eigen::Vector3d n = normal.normalized();
  const double s = std::sin(radians(offset_deg));
  const double c = std::cos(radians(offset_deg));
  // At an offset of 90 degrees the circle has shrunk to a point, and the division by c below would
  // fail.
  if (c < tiny || samples < 2) {
    return {};
  }
  // e1 and e2 span the circle's plane. The cross product vanishes for a normal along z, where any
  // e1 in the pattern plane serves.
  const Eigen::Vector3d across = n.cross(Eigen::Vector3d::UnitZ());
  const Eigen::Vector3d e1 =
      across.norm() > tiny ? Eigen::Vector3d(across.normalized()) : Eigen::Vector3d::UnitX();
  const Eigen::Vector3d e2 = n.cross(e1);
  // z along the circle: s n_z + c h cos(t - t0).
  const double h = std::hypot(e1.z(), e2.z());
  const Eigen::Vector3d centre = s * n;
  constexpr double full_turn = 2 * std::numbers::pi;
  // The circle is parallel to the pattern plane, so z is the same all round: it is wholly visible
  // or wholly hidden.
  if (h < tiny) {
    return s * n.z() >= 0 ? arc(centre, c * e1, c * e2, 0.0, full_turn, samples) : Plane_Path{};
  }
  // z >= 0 means cos(t - t0) >= q. A great circle has q = 0 and shows half a turn; a normal 45
  // degrees from z with an offset of 30 degrees has q = -0.577 and shows 125.3 degrees either side
  // of t0. Above 1 no t qualifies, at -1 or below every t does, and acos takes only what lies
  // between.
  const double q = -s * n.z() / (c * h);
  if (q > 1) {
    return {};
  }
  const double t0 = std::atan2(e2.z(), e1.z());
  if (q <= -1) {
    return arc(centre, c * e1, c * e2, t0 - std::numbers::pi, t0 + std::numbers::pi, samples);
  }
  const double half = std::acos(q);
  return arc(centre, c * e1, c * e2, t0 - half, t0 + half, samples);
}

Result<Stereogram> stereogram(const Tilt_Query& query,
                              std::span<const Band_Reflection> reflections) {
  if (query.max_index < 1 || query.max_index > largest_target_index) {
    return failure("the largest index must lie within 1 to " +
                   std::to_string(largest_target_index));
  }
  const Result<Crystal_Orientation> untilted = untilted_orientation(query);
  if (!untilted) {
    return failure(untilted.error());
  }
  // Both made already, without failure, for the orientation.
  const Result<Crystal_Frame> frame = crystal_frame(query.crystal.cell);
  const Result<std::vector<Index_Operation>> group = crystal_laue_group(query.crystal);
  if (!frame || !group) {
    return failure("no stereogram of this crystal");
  }
  const Crystal_Orientation now = tilted(*untilted, query.profile, query.current);
  // Reduced so that it can compare equal to an entry of directions_up_to, which holds lowest terms
  // only.
  const Zone_Axis current = lowest_terms(query.zone);

  Stereogram picture;
  for (const Zone_Axis& zone : directions_up_to(query.max_index)) {
    const Eigen::Vector3d t = direction_vector(*frame, zone).normalized();
    const Eigen::Vector3d d = now.crystal_to_pattern * t;
    // The slack keeps zones lying on the primitive circle despite rounding, so such a zone and its
    // opposite both get a pole.
    if (zone != current && d.z() < -tiny) {
      continue;
    }
    Stereogram_Pole pole;
    pole.zone = zone;
    pole.family = family_name(*group, zone);
    pole.at = project_direction(d);
    // Holder angles count from zero tilt, so they are solved from the untilted orientation, while
    // the pole's place uses the current one.
    pole.angles = zone == current ? query.current
                                  : angles_to_beam(query.profile, untilted->crystal_to_pattern * t);
    pole.angle_deg = zone == current ? 0.0 : degrees(std::acos(std::clamp(d.z(), -1.0, 1.0)));
    pole.reachable = within_limits(query.profile, pole.angles);
    picture.poles.push_back(pole);
  }
  std::stable_sort(picture.poles.begin(), picture.poles.end(),
                   [&current](const Stereogram_Pole& x, const Stereogram_Pole& y) {
                     // false sorts before true, which puts the zone on the beam first.
                     return std::make_tuple(x.zone != current, x.angle_deg) <
                            std::make_tuple(y.zone != current, y.angle_deg);
                   });

  for (const Band_Reflection& reflection : reflections) {
    const Eigen::Vector3d g =
        now.crystal_to_pattern * reflection_vector(*frame, reflection.reflection);
    // A reflection of no length has no plane to trace.
    if (g.norm() < tiny) {
      continue;
    }
    picture.bands.push_back({reflection, circle_path(g, 0.0, stereogram_arc_samples),
                             circle_path(g, reflection.bragg_deg, stereogram_arc_samples),
                             circle_path(g, -reflection.bragg_deg, stereogram_arc_samples)});
  }
  picture.reachable = reach_edge(query.profile, specimen_rotation(query.profile, query.current),
                                 stereogram_arc_samples);
  picture.net = wulff_net(query.profile, stereogram_arc_samples);
  picture.alpha_axis = project_direction(alpha_axis(query.profile));
  return picture;
}

std::vector<Band_Reflection> low_index_reflections(const Indexing_Crystal& crystal,
                                                   double wavelength_nm, int max_index, int count) {
  const Result<Crystal_Frame> frame = crystal_frame(crystal.cell);
  if (!frame) {
    return {};
  }
  // The crystal's own rule takes precedence over the one its centring implies; an empty rule lets
  // every reflection through.
  const Absence_Rule absent =
      crystal.is_absent ? crystal.is_absent : centring_absence(crystal.bravais);
  struct Entry {
    Band_Reflection band;
    double length = 0.0;
  };
  std::vector<Entry> entries;
  const int n = max_index;
  for (int h = -n; h <= n; ++h) {
    for (int k = -n; k <= n; ++k) {
      for (int l = -n; l <= n; ++l) {
        const Miller_Index g{h, k, l};
        if (g == Miller_Index{} || !leads_positive(g) || (absent && absent(h, k, l))) {
          continue;
        }
        const double length = reflection_vector(*frame, g).norm();
        // Bragg's law with |g| = 1 / d: sin theta = wavelength * |g| / 2. For 0.0025 nm and d =
        // 0.2 nm this is 0.00625, or 0.358 degrees. At 1 or more the reflection cannot diffract.
        const double sine = wavelength_nm * length / 2;
        if (!(sine < 1)) {
          continue;
        }
        entries.push_back({{g, degrees(std::asin(sine)), 0.0}, length});
      }
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
    const Miller_Index& a = x.band.reflection;
    const Miller_Index& b = y.band.reflection;
    // Shortest g first, hence the largest spacing and the smallest Bragg angle. Lengths are
    // compared as whole multiples of 1e-9, so that equivalent reflections differing in their last
    // bits tie and fall to the index order.
    return std::make_tuple(std::llround(x.length * 1e9), -a.h, -a.k, -a.l) <
           std::make_tuple(std::llround(y.length * 1e9), -b.h, -b.k, -b.l);
  });
  std::vector<Band_Reflection> bands;
  for (const Entry& entry : entries) {
    if (static_cast<int>(bands.size()) >= count) {
      break;
    }
    bands.push_back(entry.band);
  }
  return bands;
}

}  // namespace orlenta
