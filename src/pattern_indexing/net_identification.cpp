/*
 * Matches the two basis vectors of a measured spot net to pairs of crystal reflections by the
 * ratio of their lengths and the angle between them, so no scale is needed; a given scale only
 * narrows the choice of the first reflection. The candidates are sorted by length once, then each
 * symmetry-distinct first reflection is paired with those in the length band the ratio predicts.
 * The pairs are ranked by misfit plus a small penalty for high zone indices. A failure to get the
 * metric or the symmetry group is passed on, while a net that nothing matches gives an empty list.
 */
#include "pattern_indexing/net_identification.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/units.h"
#include "crystal/reciprocal_metric.h"

namespace orlenta {

namespace {

// Of two pairs that fit nearly as well the simpler zone is the likelier one.
constexpr double simplicity_weight = 0.05;

struct Reflection {
  Miller_Index g;
  double length = 0.0;  // nm^-1
};

bool lexically_after(const Miller_Index& x, const Miller_Index& y) {
  if (x.h != y.h) {
    return x.h > y.h;
  }
  if (x.k != y.k) {
    return x.k > y.k;
  }
  return x.l > y.l;
}

// One reflection of each set the group maps onto each other: the lexically last.
bool represents_its_set(const Miller_Index& g, std::span<const Index_Operation> group) {
  // An operation that maps g onto itself does not disqualify it, since the comparison is strict.
  // If the group reverses h, (-1,0,0) is dropped in favour of (1,0,0).
  return std::none_of(group.begin(), group.end(),
                      [&](const Index_Operation& op) { return lexically_after(apply(op, g), g); });
}

double pixel_angle_deg(const Spot_Net& net) {
  const double cross = net.a.x_px * net.b.y_px - net.a.y_px * net.b.x_px;
  const double dot = net.a.x_px * net.b.x_px + net.a.y_px * net.b.y_px;
  // Dropping the sign of the cross product gives 0 to 180 degrees whichever way the net turns; the
  // signed dot product still tells 60 from 120.
  return degrees(std::atan2(std::fabs(cross), dot));
}

int simplicity(const Zone_Axis& z) {
  return std::abs(z.u) + std::abs(z.v) + std::abs(z.w);
}

}  // namespace

bool crystal_forbids(const Indexing_Crystal& crystal, const Miller_Index& g) {
  if (crystal.is_absent) {
    // A rule set on the crystal replaces the centring rule, it is not combined with it.
    return crystal.is_absent(g.h, g.k, g.l);
  }
  return centring_absence(crystal.bravais)(g.h, g.k, g.l);
}

Result<std::vector<Net_Assignment>> assign_net(const Indexing_Crystal& crystal, const Spot_Net& net,
                                               const Net_Identification_Options& options) {
  const Result<Reciprocal_Metric> metric = reciprocal_metric(crystal.cell);
  if (!metric) {
    return failure(metric.error());
  }
  const Result<std::vector<Index_Operation>> group = laue_group_of(crystal, *metric);
  if (!group) {
    return failure(group.error());
  }
  const double a_px = net.a.length();
  // Both basis vectors must have a length above zero, as the ratio is a divisor later too.
  const double ratio = net.b.length() / a_px;
  const double angle = pixel_angle_deg(net);
  const std::optional<double> scale = options.scale_nm_inv_per_px;
  // The net is the lattice's: a reflection a screw axis or a glide plane forbids is still one of
  // its points (the sum of two allowed ones), only the centring's absences are not.
  const Absence_Rule absent = centring_absence(crystal.bravais);

  std::vector<Reflection> reflections;
  const int n = options.max_index;
  for (int h = -n; h <= n; ++h) {
    for (int k = -n; k <= n; ++k) {
      for (int l = -n; l <= n; ++l) {
        const Miller_Index g{h, k, l};
        if (g != Miller_Index{} && !absent(h, k, l)) {
          reflections.push_back({g, reciprocal_length(*metric, g)});
        }
      }
    }
  }
  // Both the binary search and the early end of the inner loop rely on this order.
  std::sort(reflections.begin(), reflections.end(),
            [](const Reflection& x, const Reflection& y) { return x.length < y.length; });
  const auto first_at = [&](double length) {
    return std::lower_bound(reflections.begin(), reflections.end(), length,
                            [](const Reflection& r, double v) { return r.length < v; });
  };

  std::vector<Net_Assignment> out;
  for (const Reflection& r1 : reflections) {
    if (scale) {
      const double implied = r1.length / a_px;
      // With a_px 100 and a length of 5 the implied scale is 0.05; against a given 0.048 that is
      // 4.2% off, inside a window of 0.1.
      if (std::fabs(implied / *scale - 1) > options.scale_window) {
        continue;
      }
    }
    if (!represents_its_set(r1.g, *group)) {
      continue;
    }
    // Once g1 is fixed, only the operations that leave it in place can still make two choices of
    // g2 equivalent.
    std::vector<Index_Operation> keeping_g1;
    for (const Index_Operation& op : *group) {
      if (apply(op, r1.g) == r1.g) {
        keeping_g1.push_back(op);
      }
    }
    const std::size_t first_of_g1 = out.size();
    // For a ratio of 1.414 and a length of 5 this is 7.07; a tolerance of 0.03 admits 6.86 to
    // 7.28.
    const double wanted = ratio * r1.length;
    for (auto it = first_at(wanted * (1 - options.ratio_tolerance));
         it != reflections.end() && it->length <= wanted * (1 + options.ratio_tolerance); ++it) {
      const double between = interplanar_angle(*metric, r1.g, it->g);
      const double angle_error = (between - angle) / options.angle_tolerance;
      // Written as a negation so that a NaN angle is rejected as well.
      if (!(std::fabs(angle_error) <= 1)) {
        continue;
      }
      const std::optional<Zone_Axis> zone = zone_of(r1.g, it->g);
      if (!zone) {
        continue;
      }
      // Earlier entries belong to another g1, so the search starts at this one's first.
      const bool seen = std::any_of(out.begin() + static_cast<std::ptrdiff_t>(first_of_g1),
                                    out.end(), [&](const Net_Assignment& known) {
                                      return std::any_of(keeping_g1.begin(), keeping_g1.end(),
                                                         [&](const Index_Operation& op) {
                                                           return apply(op, it->g) == known.g2;
                                                         });
                                    });
      if (seen) {
        continue;
      }
      const double ratio_error = (it->length / r1.length / ratio - 1) / options.ratio_tolerance;
      Net_Assignment assignment;
      assignment.g1 = r1.g;
      assignment.g2 = it->g;
      assignment.zone = *zone;
      assignment.scale_nm_inv_per_px = r1.length / a_px;
      // Each error is in units of its tolerance: half the ratio tolerance and a third of the
      // angle's give 0.25 + 0.11 = 0.36.
      assignment.misfit = ratio_error * ratio_error + angle_error * angle_error;
      out.push_back(assignment);
    }
  }
  const auto score = [](const Net_Assignment& x) {
    // Zone [001] adds 0.05 and [123] adds 0.3, so a misfit of 0.4 on the first beats 0.2 on the
    // second.
    return x.misfit + simplicity_weight * simplicity(x.zone);
  };
  // Equal scores keep the order of the search, shorter g1 first.
  std::stable_sort(out.begin(), out.end(), [&](const Net_Assignment& x, const Net_Assignment& y) {
    return score(x) < score(y);
  });
  if (out.size() > options.max_assignments) {
    out.resize(options.max_assignments);
  }
  return out;
}

}  // namespace orlenta
