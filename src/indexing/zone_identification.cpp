#include "indexing/zone_identification.h"
#include "control/units.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>

#include "indexing/reciprocal_metric.h"
#include "indexing/spot_geometry.h"

namespace orlenta {
namespace {

// Beyond this the enumeration of reflections would run into millions.
constexpr int largest_max_index = 30;
// The cosine pre-check is widened by this, so that rounding never drops a pair the angle
// itself would keep.
constexpr double cosine_slack = 1e-9;
// Scores closer than this are ties.
constexpr double score_resolution = 1e-9;
// A Laue operation must keep |g|^2 to this fraction, or it belongs to another cell.
constexpr double metric_tolerance = 1e-6;

int simplicity(const Zone_Axis& z) {
  return std::abs(z.u) + std::abs(z.v) + std::abs(z.w);
}

struct Reflection {
  Miller_Index g;
  double length = 0.0;             // nm^-1
  std::array<double, 3> metric_g;  // G* g, nm^-2, so that g' . G* g is three products
};

// The order in which indices of the same orbit are compared: the largest (h, k, l).
bool before(const Miller_Index& x, const Miller_Index& y) {
  return std::tie(x.h, x.k, x.l) > std::tie(y.h, y.k, y.l);
}

Miller_Index orbit_representative(const std::vector<Index_Operation>& group,
                                  const Miller_Index& g) {
  Miller_Index best = g;
  for (const Index_Operation& op : group) {
    const Miller_Index image = apply(op, g);
    if (before(image, best)) {
      best = image;
    }
  }
  return best;
}

// How a solution is compared with its images under the Laue group: zones with fewer negative
// components, then larger w, v, u, then larger spot indices come first.
using Solution_Key = std::vector<int>;

Solution_Key solution_key(const Zone_Axis& zone, const std::vector<Miller_Index>& spots) {
  const int negatives = (zone.u < 0) + (zone.v < 0) + (zone.w < 0);
  Solution_Key key{negatives, -zone.w, -zone.v, -zone.u};
  for (const Miller_Index& g : spots) {
    key.insert(key.end(), {-g.h, -g.k, -g.l});
  }
  return key;
}

struct Ranked {
  Zone_Candidate candidate;
  Solution_Key key;
};

// The image of a solution under the Laue group that comes first by solution_key.
void canonicalise(const std::vector<Index_Operation>& group, Ranked& ranked) {
  Zone_Candidate& c = ranked.candidate;
  ranked.key = solution_key(c.zone, c.spots);
  // Every image is taken of the spots as found, so that the whole orbit is searched.
  const std::vector<Miller_Index> found = c.spots;
  std::vector<Miller_Index> image(found.size());
  for (const Index_Operation& op : group) {
    std::ranges::transform(found, image.begin(),
                           [&op](const Miller_Index& g) { return apply(op, g); });
    const Zone_Axis zone = *zone_of(image[0], image[1]);
    Solution_Key key = solution_key(zone, image);
    if (key < ranked.key) {
      ranked.key = std::move(key);
      c.spots = image;
      c.zone = zone;
    }
  }
}

// The allowed reflections other than the origin in the half-open cell {s g1 + t g2 : 0 <= s,
// t < 1}. The zone's lattice points there number n = gcd(g1 x g2), each (a g1 + b g2) / n for
// whole a, b in 0..n-1.
int inner_spot_count(const Miller_Index& g1, const Miller_Index& g2, const Absence_Rule& absent) {
  const Zone_Axis z = cross(g1, g2);
  const int n = std::gcd(std::gcd(z.u, z.v), z.w);
  int count = 0;
  for (int a = 0; a < n; ++a) {
    for (int b = 0; b < n; ++b) {
      const int h = a * g1.h + b * g2.h;
      const int k = a * g1.k + b * g2.k;
      const int l = a * g1.l + b * g2.l;
      if ((a == 0 && b == 0) || h % n != 0 || k % n != 0 || l % n != 0) {
        continue;
      }
      if (!absent(h / n, k / n, l / n)) {
        ++count;
      }
    }
  }
  return count;
}

}  // namespace

Result<std::vector<Index_Operation>> laue_group_of(const Indexing_Crystal& crystal,
                                                   const Reciprocal_Metric& metric) {
  std::vector<Index_Operation> group;
  if (crystal.laue_operations.empty()) {
    const std::optional<Laue_Class> laue = lattice_laue_class(crystal.system_no, crystal.bravais);
    if (!laue) {
      return failure("no lattice system " + std::to_string(crystal.system_no) + " with lattice " +
                     std::to_string(crystal.bravais));
    }
    group = laue_operations(*laue);
  } else {
    Result<std::vector<Index_Operation>> closed = group_closure(crystal.laue_operations);
    if (!closed) {
      return failure(closed.error());
    }
    group = std::move(*closed);
  }
  for (const Index_Operation& op : group) {
    if (!keeps_metric(metric, op)) {
      return failure("a Laue operation does not keep the lengths of the cell's reflections");
    }
  }
  return group;
}

namespace {

Status check_query(const Zone_Query& query) {
  if (Status spots = check_measured_spots(query.spots); !spots) {
    return spots;
  }
  const Indexing_Tolerances& t = query.tolerances;
  if (!(t.radius_fraction > 0 && t.radius_fraction < 1)) {
    return failure("the R tolerance must lie strictly between 0 and 1, not " +
                   std::to_string(t.radius_fraction));
  }
  if (!(t.angle > 0 && t.angle < max_angle_degrees)) {
    return failure("the angle tolerance must lie strictly between 0 and 180 degrees, not " +
                   std::to_string(t.angle));
  }
  if (!(query.ranking.simplicity_weight >= 0 && std::isfinite(query.ranking.simplicity_weight))) {
    return failure("the simplicity weight must not be negative, not " +
                   std::to_string(query.ranking.simplicity_weight));
  }
  if (t.max_index < 1 || t.max_index > largest_max_index) {
    return failure("the largest index must lie between 1 and " + std::to_string(largest_max_index) +
                   ", not " + std::to_string(t.max_index));
  }
  if (!(std::isfinite(query.accvolt) && query.accvolt > 0)) {
    return failure("the voltage must be positive, not " + std::to_string(query.accvolt) + " kV");
  }
  if (!(std::isfinite(query.camera_length) && query.camera_length > 0)) {
    return failure("the camera constant must be positive, not " +
                   std::to_string(query.camera_length) + " m");
  }
  return {};
}

// The allowed reflections up to the length `longest` (nm^-1), shortest first. The index
// along a is g . a, so |h| <= longest |a|, and likewise for k and l.
std::vector<Reflection> allowed_reflections(const Reciprocal_Metric& metric,
                                            const Absence_Rule& absent, double longest,
                                            int max_index) {
  std::array<int, 3> bound{};
  for (int axis = 0; axis < 3; ++axis) {
    const double reach = std::floor(longest * std::sqrt(metric.direct[axis][axis]));
    bound[axis] = static_cast<int>(std::min<double>(reach, max_index));
  }
  std::vector<Reflection> reflections;
  for (int h = -bound[0]; h <= bound[0]; ++h) {
    for (int k = -bound[1]; k <= bound[1]; ++k) {
      for (int l = -bound[2]; l <= bound[2]; ++l) {
        const Miller_Index g{h, k, l};
        if (g == Miller_Index{} || absent(h, k, l)) {
          continue;
        }
        const double length = reciprocal_length(metric, g);
        if (length <= longest) {
          const auto& r = metric.reciprocal;
          reflections.push_back(
              {g,
               length,
               {r[0][0] * h + r[0][1] * k + r[0][2] * l, r[1][0] * h + r[1][1] * k + r[1][2] * l,
                r[2][0] * h + r[2][1] * k + r[2][2] * l}});
        }
      }
    }
  }
  std::ranges::sort(reflections, {}, &Reflection::length);
  return reflections;
}

// The reflections whose length lies within the tolerance of `measured` (nm^-1).
std::span<const Reflection> within(const std::vector<Reflection>& reflections, double measured,
                                   double fraction) {
  const auto first =
      std::ranges::lower_bound(reflections, measured * (1 - fraction), {}, &Reflection::length);
  const auto last =
      std::ranges::upper_bound(reflections, measured * (1 + fraction), {}, &Reflection::length);
  return {first, last};
}

// The measured pairs of spots the angles belong to, in the order they are given.
constexpr std::array<std::array<int, 2>, 3> angle_pairs{{{0, 1}, {0, 2}, {1, 2}}};

// The search over a fixed query, sharing its derived quantities.
class Zone_Search {
 public:
  Zone_Search(const Zone_Query& query, const Reciprocal_Metric& metric,
              std::vector<Index_Operation> group, Absence_Rule absent)
      : query_(query),
        metric_(metric),
        group_(std::move(group)),
        absent_(std::move(absent)),
        camera_(camera_setting(query.accvolt, query.camera_length)) {}

  std::vector<Zone_Candidate> run() {
    const Measured_Spots& spots = query_.spots;
    for (std::size_t i = 0; i < spots.angles.size(); ++i) {
      const double widest = std::min(spots.angles[i] + query_.tolerances.angle,
                                     static_cast<double>(max_angle_degrees));
      const double narrowest = std::max(spots.angles[i] - query_.tolerances.angle, 0.0);
      cosine_window_[i] = {std::cos(radians(widest)) - cosine_slack,
                           std::cos(radians(narrowest)) + cosine_slack};
    }
    const double fraction = query_.tolerances.radius_fraction;
    std::vector<double> measured;
    for (const double radius : spots.radii) {
      measured.push_back(reciprocal_length_at(camera_, radius));
    }
    const double longest = *std::ranges::max_element(measured) * (1 + fraction);
    const std::vector<Reflection> reflections =
        allowed_reflections(metric_, absent_, longest, query_.tolerances.max_index);
    std::vector<std::span<const Reflection>> choices;
    for (const double length : measured) {
      choices.push_back(within(reflections, length, fraction));
    }

    std::vector<Miller_Index> trial(spots.radii.size());
    for (const Reflection& first : choices[0]) {
      // Every solution has an image under the Laue group whose first spot is its orbit's
      // representative.
      if (!(orbit_representative(group_, first.g) == first.g)) {
        continue;
      }
      trial[0] = first.g;
      for (const Reflection& second : choices[1]) {
        const Zone_Axis normal = cross(first.g, second.g);
        if (normal == Zone_Axis{} || !angle_fits(first, second, 0)) {
          continue;
        }
        trial[1] = second.g;
        if (trial.size() == 2) {
          keep(trial);
          continue;
        }
        for (const Reflection& third : choices[2]) {
          if (zone_product(third.g, normal) != 0 || !angle_fits(first, third, 1) ||
              (spots.angles.size() > 2 && !angle_fits(second, third, 2))) {
            continue;
          }
          trial[2] = third.g;
          keep(trial);
        }
      }
    }
    return ranked();
  }

 private:
  // First by the cosine against the bounds of the measured angle's window, which is cheap,
  // then, for the few that pass, by the angle itself.
  bool angle_fits(const Reflection& x, const Reflection& y, std::size_t angle) const {
    const double cosine = (x.g.h * y.metric_g[0] + x.g.k * y.metric_g[1] + x.g.l * y.metric_g[2]) /
                          (x.length * y.length);
    if (cosine < cosine_window_[angle][0] || cosine > cosine_window_[angle][1]) {
      return false;
    }
    return std::fabs(interplanar_angle(metric_, x.g, y.g) - query_.spots.angles[angle]) <=
           query_.tolerances.angle;
  }

  void keep(const std::vector<Miller_Index>& trial) {
    const Measured_Spots& spots = query_.spots;
    const Indexing_Tolerances& t = query_.tolerances;
    Ranked ranked;
    Zone_Candidate& c = ranked.candidate;
    c.spots = trial;
    c.zone = *zone_of(trial[0], trial[1]);
    for (std::size_t i = 0; i < trial.size(); ++i) {
      c.radii.push_back(camera_radius(camera_, reciprocal_length(metric_, trial[i])));
      const double error = (c.radii[i] - spots.radii[i]) / spots.radii[i] / t.radius_fraction;
      c.residual += error * error;
    }
    for (std::size_t i = 0; i < spots.angles.size(); ++i) {
      const auto [p, q] = angle_pairs[i];
      c.angles.push_back(interplanar_angle(metric_, trial[p], trial[q]));
      const double error = (c.angles[i] - spots.angles[i]) / t.angle;
      c.residual += error * error;
    }
    c.inner_spots = inner_spot_count(trial[0], trial[1], absent_);
    canonicalise(group_, ranked);
    found_.push_back(std::move(ranked));
  }

  std::vector<Zone_Candidate> ranked() {
    // Equivalent solutions share their canonical form; of several the first is kept.
    std::ranges::sort(found_, {}, &Ranked::key);
    const auto repeated = std::ranges::unique(found_, {}, &Ranked::key);
    found_.erase(repeated.begin(), repeated.end());

    std::vector<Zone_Candidate> candidates;
    candidates.reserve(found_.size());
    for (Ranked& r : found_) {
      candidates.push_back(std::move(r.candidate));
    }
    const Indexing_Ranking& ranking = query_.ranking;
    for (Zone_Candidate& c : candidates) {
      c.score = c.residual + ranking.simplicity_weight * simplicity(c.zone);
    }
    // Scores apart by less than rounding are equal: equivalent geometry reached through
    // other indices differs in the last bits only.
    const auto score_rank = [](double score) { return std::round(score / score_resolution); };
    std::ranges::stable_sort(candidates, [&](const Zone_Candidate& x, const Zone_Candidate& y) {
      if (ranking.spots_span_cell && x.inner_spots != y.inner_spots) {
        return x.inner_spots < y.inner_spots;
      }
      if (score_rank(x.score) != score_rank(y.score)) {
        return x.score < y.score;
      }
      return simplicity(x.zone) < simplicity(y.zone);
    });
    return candidates;
  }

  const Zone_Query& query_;
  const Reciprocal_Metric& metric_;
  std::vector<Index_Operation> group_;
  Absence_Rule absent_;
  Camera_Setting camera_;
  std::vector<Ranked> found_;
  std::array<std::array<double, 2>, 3> cosine_window_{};  // lowest and highest cosine per angle
};

}  // namespace

bool keeps_metric(const Reciprocal_Metric& metric, const Index_Operation& op) {
  for (const Miller_Index g : {Miller_Index{1, 0, 0}, Miller_Index{0, 1, 0}, Miller_Index{0, 0, 1},
                               Miller_Index{1, 1, 1}}) {
    const double before_op = reciprocal_dot(metric, g, g);
    const Miller_Index image = apply(op, g);
    if (std::fabs(reciprocal_dot(metric, image, image) - before_op) >
        metric_tolerance * before_op) {
      return false;
    }
  }
  return true;
}

Result<std::vector<Zone_Candidate>> identify_zone(const Zone_Query& query) {
  if (Status checked = check_query(query); !checked) {
    return failure(checked.error());
  }
  Result<Reciprocal_Metric> metric = reciprocal_metric(query.crystal.cell);
  if (!metric) {
    return failure(metric.error());
  }
  Result<std::vector<Index_Operation>> group = laue_group_of(query.crystal, *metric);
  if (!group) {
    return failure(group.error());
  }
  Absence_Rule absent =
      query.crystal.is_absent ? query.crystal.is_absent : centring_absence(query.crystal.bravais);
  return Zone_Search(query, *metric, std::move(*group), std::move(absent)).run();
}

}  // namespace orlenta
