#include "indexing/zone_identification.h"
#include "base/units.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <numeric>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "crystal/reciprocal_metric.h"
#include "indexing/spot_geometry.h"

namespace orlenta {
namespace {

// Beyond this the enumeration of reflections would run into millions.
constexpr int largest_max_index = 30;
// The cosine pre-check is widened by this, so that rounding never drops a pair the angle
// itself would keep.
constexpr double cosine_slack = 1e-9;
// The simplest zones are searched one by one while that costs less than this share of the
// search of every pair.
constexpr double simple_zone_share = 0.05;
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

// The most spots a query measures.
constexpr std::size_t most_spots = 3;

// How a solution is compared with its images under the Laue group: zones with fewer negative
// components, then larger w, v, u, then larger spot indices come first (0 for spots not
// measured).
using Solution_Key = std::array<int, 4 + 3 * most_spots>;

Solution_Key solution_key(const Zone_Axis& zone, std::span<const Miller_Index> spots) {
  const int negatives = (zone.u < 0) + (zone.v < 0) + (zone.w < 0);
  Solution_Key key{negatives, -zone.w, -zone.v, -zone.u};
  for (std::size_t i = 0; i < spots.size(); ++i) {
    key[4 + 3 * i] = -spots[i].h;
    key[5 + 3 * i] = -spots[i].k;
    key[6 + 3 * i] = -spots[i].l;
  }
  return key;
}

struct Ranked {
  Zone_Candidate candidate;
  Solution_Key key{};
};

// The image of a solution under the Laue group that comes first by solution_key.
void canonicalise(const std::vector<Index_Operation>& group, Ranked& ranked) {
  Zone_Candidate& c = ranked.candidate;
  ranked.key = solution_key(c.zone, c.spots);
  // Every image is taken of the spots as found, so that the whole orbit is searched.
  const std::size_t count = c.spots.size();
  std::array<Miller_Index, most_spots> found{};
  std::ranges::copy(c.spots, found.begin());
  std::array<Miller_Index, most_spots> image{};
  for (const Index_Operation& op : group) {
    for (std::size_t i = 0; i < count; ++i) {
      image[i] = apply(op, found[i]);
    }
    const Zone_Axis zone = *zone_of(image[0], image[1]);
    const Solution_Key key = solution_key(zone, std::span(image).first(count));
    if (key < ranked.key) {
      ranked.key = key;
      std::copy_n(image.begin(), count, c.spots.begin());
      c.zone = zone;
    }
  }
}

// The allowed reflections other than the origin in the half-open cell {s g1 + t g2 : 0 <= s,
// t < 1}, counted up to `limit` + 1. The zone's lattice points there number n = gcd(g1 x g2),
// each (a g1 + b g2) / n for whole a, b in 0..n-1.
int inner_spot_count(const Miller_Index& g1, const Miller_Index& g2, const Absence_Rule& absent,
                     int limit) {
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
      if (!absent(h / n, k / n, l / n) && ++count > limit) {
        return count;
      }
    }
  }
  return count;
}

// An operation that permutes the axes and turns their signs keeps |u| + |v| + |w| of every
// zone.
bool is_signed_permutation(const Index_Operation& op) {
  for (int i = 0; i < 3; ++i) {
    int row = 0;
    int column = 0;
    for (int j = 0; j < 3; ++j) {
      row += std::abs(op.m[i][j]);
      column += std::abs(op.m[j][i]);
    }
    if (row != 1 || column != 1) {
      return false;
    }
  }
  return true;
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
  if (query.max_candidates < 1) {
    return failure("at least one candidate must be asked for");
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

// Whole p, q with a p + b q = gcd(a, b).
std::pair<int, int> bezout(int a, int b) {
  int old_r = a;
  int r = b;
  int old_s = 1;
  int s = 0;
  int old_t = 0;
  int t = 1;
  while (r != 0) {
    const int quotient = old_r / r;
    old_r = std::exchange(r, old_r - quotient * r);
    old_s = std::exchange(s, old_s - quotient * s);
    old_t = std::exchange(t, old_t - quotient * t);
  }
  if (old_r < 0) {
    return {-old_s, -old_t};
  }
  return {old_s, old_t};
}

// A basis e1, e2 of the lattice of a zone [u v w] in lowest terms, with e1 x e2 = [u v w].
std::pair<Miller_Index, Miller_Index> zone_basis(const Zone_Axis& zone) {
  Miller_Index e1{1, 0, 0};
  Miller_Index e2{0, 1, 0};
  if (const int d = std::gcd(zone.u, zone.v); d != 0) {
    const auto [p, q] = bezout(zone.u, zone.v);
    e1 = {-zone.w * p, -zone.w * q, d};
    e2 = {zone.v / d, -zone.u / d, 0};
  }
  if (!(cross(e1, e2) == zone)) {
    std::swap(e1, e2);
  }
  return {e1, e2};
}

// The place of (h k l) in a table of the indices up to `bound` along each axis.
std::size_t table_cell(const std::array<int, 3>& bound, int h, int k, int l) {
  const auto side = [&](int axis) { return static_cast<std::size_t>(2 * bound[axis] + 1); };
  const auto place = [&](int index, int axis) {
    return static_cast<std::size_t>(index + bound[axis]);
  };
  return (place(h, 0) * side(1) + place(k, 1)) * side(2) + place(l, 2);
}

// A reflection tried for a measured spot, with its share of the residual.
struct Choice {
  const Reflection* reflection = nullptr;
  double radius_error = 0.0;  // (relative R error / R tolerance)^2
};

// The measured pairs of spots the angles belong to, in the order they are given.
constexpr std::array<std::array<int, 2>, 3> angle_pairs{{{0, 1}, {0, 2}, {1, 2}}};

// The search over a fixed query, sharing its derived quantities. It holds the best
// candidates found so far, no more than asked for, and tries the reflections of each spot in
// the order of their R error, so that once the held candidates are good enough the rest of a
// list cannot enter and is skipped.
class Zone_Search {
 public:
  Zone_Search(const Zone_Query& query, const Reciprocal_Metric& metric,
              std::vector<Index_Operation> group, Absence_Rule absent)
      : query_(query),
        metric_(metric),
        group_(std::move(group)),
        absent_(std::move(absent)),
        camera_(camera_setting(query.accvolt, query.camera_length)),
        keeps_simplicity_(std::ranges::all_of(group_, is_signed_permutation)),
        nothing_absent_(!query.crystal.is_absent &&
                        query.crystal.bravais == lattice_code::primitive) {}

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
    std::vector<std::vector<Choice>> choices;
    for (std::size_t i = 0; i < measured.size(); ++i) {
      choices.push_back(choices_for(within(reflections, measured[i], fraction), i));
    }

    for (const Reflection& r : reflections) {
      bound_ = {std::max(bound_[0], std::abs(r.g.h)), std::max(bound_[1], std::abs(r.g.k)),
                std::max(bound_[2], std::abs(r.g.l))};
    }
    table_.assign(table_cell(bound_, bound_[0], bound_[1], bound_[2]) + 1, nullptr);
    for (const Reflection& r : reflections) {
      table_[table_cell(bound_, r.g.h, r.g.k, r.g.l)] = &r;
    }
    if (keeps_simplicity_ && search_simple_zones(reflections, measured)) {
      return ranked();
    }
    search(choices);
    return ranked();
  }

 private:
  // Tries every reflection of spot 1 with every one of spot 2 (and 3) from the lists, each
  // smallest R error first.
  void search(const std::vector<std::vector<Choice>>& choices) {
    const Measured_Spots& spots = query_.spots;
    std::vector<Miller_Index> trial(spots.radii.size());
    for (const Choice& first : choices[0]) {
      if (cannot_enter(first.radius_error + least_simplicity_score())) {
        break;
      }
      // Every solution has an image under the Laue group whose first spot is its orbit's
      // representative.
      if (!(orbit_representative(group_, first.reflection->g) == first.reflection->g)) {
        continue;
      }
      trial[0] = first.reflection->g;
      for (const Choice& second : choices[1]) {
        const double two_errors = first.radius_error + second.radius_error;
        if (cannot_enter(two_errors + least_simplicity_score())) {
          break;
        }
        const Zone_Axis normal = cross(first.reflection->g, second.reflection->g);
        if (normal == Zone_Axis{}) {
          continue;
        }
        if (!cosine_fits(*first.reflection, *second.reflection, 0) ||
            too_many_inner_spots(normal)) {
          continue;
        }
        const std::optional<double> first_angle =
            angle_error(*first.reflection, *second.reflection, 0);
        const double pair_residual = two_errors + first_angle.value_or(0.0);
        if (!first_angle || cannot_enter(pair_residual + simplicity_score(normal))) {
          continue;
        }
        trial[1] = second.reflection->g;
        if (trial.size() == 2) {
          keep(trial, pair_residual);
          continue;
        }
        try_thirds(*first.reflection, *second.reflection, pair_residual, simplicity_score(normal),
                   choices[2], trial);
      }
    }
  }

  // With wide tolerances thousands of reflections fit each spot, yet only the simplest zones
  // can score well: their spots are searched first, zone by zone in order of simplicity, the
  // reflections of each found in a table by their indices. Once the held candidates are as
  // many as asked for and score better than the next simplicity allows, they are final
  // (true is returned). The zones are searched so only while that costs less than a part of
  // the search of every pair, and only where the Laue group keeps the simplicity of a zone.
  bool search_simple_zones(const std::vector<Reflection>& reflections,
                           const std::vector<double>& measured) {
    const double fraction = query_.tolerances.radius_fraction;
    const double pair_work =
        static_cast<double>(within(reflections, measured[0], fraction).size()) *
        static_cast<double>(within(reflections, measured[1], fraction).size());
    double zone_work = 0.0;
    std::vector<std::vector<Choice>> choices(measured.size());
    for (int s = 1; zone_work < pair_work * simple_zone_share; ++s) {
      for (int u = -s; u <= s; ++u) {
        for (int v = std::abs(u) - s; v <= s - std::abs(u); ++v) {
          const int rest = s - std::abs(u) - std::abs(v);
          for (const int sign : {1, -1}) {
            // A zone and its opposite hold the same reflections; the one whose first nonzero
            // index is positive stands for both.
            const int w = sign * rest;
            const int first = u != 0 ? u : (v != 0 ? v : w);
            if ((rest == 0 && sign < 0) || first < 0 || std::gcd(std::gcd(u, v), w) != 1) {
              continue;
            }
            const Zone_Axis zone{u, v, w};
            zone_work += zone_reflections(zone, measured, choices);
            if (only_cell_bases()) {
              search_cell_bases(zone, measured[1], choices);
            } else {
              search(choices);
            }
          }
        }
      }
      if (cannot_enter(query_.ranking.simplicity_weight * (s + 1))) {
        return true;
      }
    }
    return false;
  }

  // The allowed reflection of the indices, or null.
  const Reflection* reflection_at(const Miller_Index& g) const {
    if (std::abs(g.h) > bound_[0] || std::abs(g.k) > bound_[1] || std::abs(g.l) > bound_[2]) {
      return nullptr;
    }
    return table_[table_cell(bound_, g.h, g.k, g.l)];
  }

  // Completes the trial of spots 1 and 2 with each third spot of the zone that fits, given the
  // residual of the pair (its R errors and angle) and the least its zone adds to the score. The
  // zone's reflections are a e1 + b e2 on a reduced basis of its lattice; within the third
  // spot's length a and b lie in a small box, which is looked up where it is smaller than the
  // list.
  void try_thirds(const Reflection& first, const Reflection& second, double pair_residual,
                  double zone_score, const std::vector<Choice>& list,
                  std::vector<Miller_Index>& trial) {
    const Measured_Spots& spots = query_.spots;
    const auto fits = [&](const Reflection& third, double error) {
      double residual = pair_residual + error;
      if (cannot_enter(residual + zone_score)) {
        return;
      }
      const std::optional<double> second_angle = angle_error(first, third, 1);
      if (!second_angle || cannot_enter((residual += *second_angle) + zone_score)) {
        return;
      }
      double third_angle_error = 0.0;
      if (spots.angles.size() > 2) {
        const std::optional<double> third_angle = angle_error(second, third, 2);
        if (!third_angle || cannot_enter(residual + *third_angle + zone_score)) {
          return;
        }
        third_angle_error = *third_angle;
      }
      trial[2] = third.g;
      keep(trial, residual + third_angle_error);
    };
    const Zone_Axis normal = cross(first.g, second.g);
    auto [e1, e2] = zone_basis(lowest_terms(normal));
    // Gauss's reduction: e1 the shortest vector of the lattice, e2 the shortest beside it.
    double e1_e1 = reciprocal_dot(metric_, e1, e1);
    double e2_e2 = reciprocal_dot(metric_, e2, e2);
    for (;;) {
      if (e2_e2 < e1_e1) {
        std::swap(e1, e2);
        std::swap(e1_e1, e2_e2);
      }
      const double mu = reciprocal_dot(metric_, e1, e2) / e1_e1;
      if (!(std::fabs(mu) > 0.5)) {
        break;
      }
      const auto m = static_cast<int>(std::round(mu));
      e2 = {e2.h - m * e1.h, e2.k - m * e1.k, e2.l - m * e1.l};
      e2_e2 = reciprocal_dot(metric_, e2, e2);
    }
    const double fraction = query_.tolerances.radius_fraction;
    const double measured = reciprocal_length_at(camera_, spots.radii[2]);
    const double shortest = measured * (1 - fraction);
    const double longest = measured * (1 + fraction);
    const double e1_e2 = reciprocal_dot(metric_, e1, e2);
    const double area = std::sqrt(std::max(e1_e1 * e2_e2 - e1_e2 * e1_e2, 0.0));
    const double a_reach = longest * std::sqrt(e2_e2) / area;
    const double b_reach = longest * std::sqrt(e1_e1) / area;
    if (!((2 * a_reach + 3) * (2 * b_reach + 3) < static_cast<double>(list.size()))) {
      for (const Choice& third : list) {
        if (cannot_enter(pair_residual + third.radius_error + zone_score)) {
          break;
        }
        if (zone_product(third.reflection->g, normal) == 0) {
          fits(*third.reflection, third.radius_error);
        }
      }
      return;
    }
    const int a_most = static_cast<int>(std::ceil(a_reach));
    const int b_most = static_cast<int>(std::ceil(b_reach));
    for (int a = -a_most; a <= a_most; ++a) {
      for (int b = -b_most; b <= b_most; ++b) {
        const Reflection* third =
            reflection_at({a * e1.h + b * e2.h, a * e1.k + b * e2.k, a * e1.l + b * e2.l});
        if (third != nullptr && third->length >= shortest && third->length <= longest) {
          fits(*third, radius_error(third->length, 2));
        }
      }
    }
  }

  // Whether only candidates without inner spots can enter, and in a lattice where nothing is
  // absent those are the pairs that span a cell of the zone's lattice: g1 x g2 = +-[u v w].
  bool only_cell_bases() const {
    return nothing_absent_ && query_.ranking.spots_span_cell &&
           held_.size() >= query_.max_candidates && held_.front().candidate.inner_spots == 0;
  }

  // The search of the zone's pairs that span a cell: for each reflection g1 of spot 1 (a
  // primitive vector of the zone's lattice) these are the g2 = +-x0 + t g1 with g1 x x0 = [u v
  // w], a line of them, of which the few with the length of spot 2 are looked up.
  void search_cell_bases(const Zone_Axis& zone, double measured_second,
                         const std::vector<std::vector<Choice>>& choices) {
    const auto [e1, e2] = zone_basis(zone);
    // The component of [u v w] by which the cross products are divided.
    const auto largest = [&](const Zone_Axis& z) {
      const int axis = std::abs(zone.u) >= std::max(std::abs(zone.v), std::abs(zone.w))
                           ? 0
                           : (std::abs(zone.v) >= std::abs(zone.w) ? 1 : 2);
      const std::array<int, 3> over{z.u, z.v, z.w};
      const std::array<int, 3> under{zone.u, zone.v, zone.w};
      return over[static_cast<std::size_t>(axis)] / under[static_cast<std::size_t>(axis)];
    };
    const double fraction = query_.tolerances.radius_fraction;
    const double shortest = measured_second * (1 - fraction);
    const double longest = measured_second * (1 + fraction);
    const double zone_score = query_.ranking.simplicity_weight * simplicity(zone);
    const Measured_Spots& spots = query_.spots;
    std::vector<Miller_Index> trial(spots.radii.size());
    for (const Choice& first : choices[0]) {
      if (cannot_enter(first.radius_error + zone_score)) {
        break;
      }
      const Miller_Index g1 = first.reflection->g;
      if (!(orbit_representative(group_, g1) == g1)) {
        continue;
      }
      // g1 = alpha e1 + beta e2; x0 = r e1 + s e2 with alpha s - beta r = 1.
      const int alpha = largest(cross(g1, e2));
      const int beta = largest(cross(e1, g1));
      if (std::gcd(alpha, beta) != 1) {
        continue;
      }
      const auto [s_e2, minus_r] = bezout(alpha, beta);
      const Miller_Index x0{-minus_r * e1.h + s_e2 * e2.h, -minus_r * e1.k + s_e2 * e2.k,
                            -minus_r * e1.l + s_e2 * e2.l};
      const double g1_g1 = reciprocal_dot(metric_, g1, g1);
      for (const int sign : {1, -1}) {
        const Miller_Index start{sign * x0.h, sign * x0.k, sign * x0.l};
        // |start + t g1|^2 <= longest^2: t between the roots.
        const double b = reciprocal_dot(metric_, start, g1) / g1_g1;
        const double c = (reciprocal_dot(metric_, start, start) - longest * longest) / g1_g1;
        const double reach = std::sqrt(std::max(b * b - c, 0.0));
        for (int t = static_cast<int>(std::floor(-b - reach)) - 1;
             t <= static_cast<int>(std::ceil(-b + reach)) + 1; ++t) {
          const Miller_Index g2{start.h + t * g1.h, start.k + t * g1.k, start.l + t * g1.l};
          const Reflection* second = reflection_at(g2);
          if (second == nullptr || second->length < shortest || second->length > longest) {
            continue;
          }
          const double two_errors = first.radius_error + radius_error(second->length, 1);
          if (cannot_enter(two_errors + zone_score)) {
            continue;
          }
          const std::optional<double> first_angle = angle_error(*first.reflection, *second, 0);
          const double pair_residual = two_errors + first_angle.value_or(0.0);
          if (!first_angle || cannot_enter(pair_residual + zone_score)) {
            continue;
          }
          trial[0] = g1;
          trial[1] = g2;
          if (trial.size() == 2) {
            keep(trial, pair_residual);
            continue;
          }
          try_thirds(*first.reflection, *second, pair_residual, zone_score, choices[2], trial);
        }
      }
    }
  }

  // The reflections of the zone within the tolerance of each measured spot, smallest R error
  // first, into `choices`; returns the work of looking them up.
  double zone_reflections(const Zone_Axis& zone, const std::vector<double>& measured,
                          std::vector<std::vector<Choice>>& choices) const {
    const std::array<int, 3>& bound = bound_;
    for (auto& list : choices) {
      list.clear();
    }
    // The index with the largest coefficient follows from the other two.
    const std::array<int, 3> coefficient{zone.u, zone.v, zone.w};
    int solved = 0;
    for (int axis = 1; axis < 3; ++axis) {
      if (std::abs(coefficient[axis]) > std::abs(coefficient[solved])) {
        solved = axis;
      }
    }
    const int x_axis = (solved + 1) % 3;
    const int y_axis = (solved + 2) % 3;
    const double fraction = query_.tolerances.radius_fraction;
    // The work counts every (x, y) of the table, though only every `period`-th y along a row can
    // solve the zone law: those are stepped through.
    const double work = static_cast<double>(2 * bound[x_axis] + 1) * (2 * bound[y_axis] + 1);
    const int period =
        std::abs(coefficient[solved]) / std::gcd(coefficient[y_axis], coefficient[solved]);
    const auto sum_at = [&](const std::array<int, 3>& at) {
      return coefficient[x_axis] * at[x_axis] + coefficient[y_axis] * at[y_axis];
    };
    std::array<int, 3> g{};
    for (g[x_axis] = -bound[x_axis]; g[x_axis] <= bound[x_axis]; ++g[x_axis]) {
      g[y_axis] = -bound[y_axis];
      const int row_end = std::min(g[y_axis] + period, bound[y_axis] + 1);
      while (g[y_axis] < row_end && sum_at(g) % coefficient[solved] != 0) {
        ++g[y_axis];
      }
      if (g[y_axis] == row_end) {
        continue;
      }
      for (; g[y_axis] <= bound[y_axis]; g[y_axis] += period) {
        g[solved] = -sum_at(g) / coefficient[solved];
        if (std::abs(g[solved]) > bound[solved]) {
          continue;
        }
        const Reflection* r = table_[table_cell(bound, g[0], g[1], g[2])];
        if (r == nullptr) {
          continue;
        }
        for (std::size_t i = 0; i < measured.size(); ++i) {
          if (r->length >= measured[i] * (1 - fraction) &&
              r->length <= measured[i] * (1 + fraction)) {
            choices[i].push_back({r, radius_error(r->length, i)});
          }
        }
      }
    }
    for (auto& list : choices) {
      std::ranges::stable_sort(list, [](const Choice& x, const Choice& y) {
        return std::tie(x.radius_error, x.reflection->length) <
               std::tie(y.radius_error, y.reflection->length);
      });
    }
    return work;
  }

 private:
  // The reflections of spot `spot`, smallest R error first; of equal errors the shorter first.
  std::vector<Choice> choices_for(std::span<const Reflection> reflections, std::size_t spot) const {
    std::vector<Choice> list;
    list.reserve(reflections.size());
    for (const Reflection& r : reflections) {
      list.push_back({&r, radius_error(r.length, spot)});
    }
    std::ranges::stable_sort(list, {}, &Choice::radius_error);
    return list;
  }

  double radius_error(double reciprocal_length, std::size_t spot) const {
    const double measured = query_.spots.radii[spot];
    const double error = (camera_radius(camera_, reciprocal_length) - measured) / measured /
                         query_.tolerances.radius_fraction;
    return error * error;
  }

  // The least that a zone adds to the score: one unit of simplicity.
  double least_simplicity_score() const { return query_.ranking.simplicity_weight; }

  // What the zone normal to spots 1 and 2 adds to the score, or the least a zone adds when the
  // Laue group can change the simplicity of the zone shown.
  double simplicity_score(const Zone_Axis& normal) const {
    if (!keeps_simplicity_ || held_.size() < query_.max_candidates) {
      return least_simplicity_score();
    }
    const int n = std::gcd(std::gcd(normal.u, normal.v), normal.w);
    return query_.ranking.simplicity_weight * (simplicity(normal) / n);
  }

  // Whether no candidate that scores at least `least_score` can enter the held ones: they are
  // as many as asked for, none has inner spots that a new one could undercut, and the worst
  // scores better.
  bool cannot_enter(double least_score) const {
    if (held_.size() < query_.max_candidates) {
      return false;
    }
    const Zone_Candidate& worst = held_.front().candidate;
    if (query_.ranking.spots_span_cell && worst.inner_spots > 0) {
      return false;
    }
    return least_score > worst.score + 2 * score_resolution;
  }

  // Whether the cosine of two reflections lies within the measured angle's window.
  bool cosine_fits(const Reflection& x, const Reflection& y, std::size_t angle) const {
    const double cosine = (x.g.h * y.metric_g[0] + x.g.k * y.metric_g[1] + x.g.l * y.metric_g[2]) /
                          (x.length * y.length);
    return cosine >= cosine_window_[angle][0] && cosine <= cosine_window_[angle][1];
  }

  // Whether spots 1 and 2 with this normal have more inner spots than a new candidate may,
  // where that is known from a gcd: nothing is absent.
  bool too_many_inner_spots(const Zone_Axis& normal) const {
    const int limit = inner_spot_limit();
    return nothing_absent_ && limit < std::numeric_limits<int>::max() &&
           std::gcd(std::gcd(normal.u, normal.v), normal.w) - 1 > limit;
  }

  // The share of the residual of the angle between two reflections, as residual_of counts it,
  // or nothing when the angle does not fit. First by the cosine against the bounds of the
  // measured angle's window, which is cheap, then, for the few that pass, by the angle itself.
  std::optional<double> angle_error(const Reflection& x, const Reflection& y,
                                    std::size_t angle) const {
    if (!cosine_fits(x, y, angle)) {
      return std::nullopt;
    }
    const double difference = interplanar_angle(metric_, x.g, y.g) - query_.spots.angles[angle];
    if (!(std::fabs(difference) <= query_.tolerances.angle)) {
      return std::nullopt;
    }
    const double error = difference / query_.tolerances.angle;
    return error * error;
  }

  // Scores apart by less than rounding are equal: equivalent geometry reached through other
  // indices differs in the last bits only.
  static double score_rank(double score) { return std::round(score / score_resolution); }

  // The order of the answer: fewest inner spots (when the spots span the cell), then the
  // score, then the simpler zone, then the canonical form.
  bool better(const Ranked& x, const Ranked& y) const {
    const Zone_Candidate& a = x.candidate;
    const Zone_Candidate& b = y.candidate;
    if (query_.ranking.spots_span_cell && a.inner_spots != b.inner_spots) {
      return a.inner_spots < b.inner_spots;
    }
    if (score_rank(a.score) != score_rank(b.score)) {
      return a.score < b.score;
    }
    if (simplicity(a.zone) != simplicity(b.zone)) {
      return simplicity(a.zone) < simplicity(b.zone);
    }
    return x.key < y.key;
  }

  // The residual of spots with these predicted radii and angles.
  double residual_of(std::span<const double> radii, std::span<const double> angles) const {
    const Measured_Spots& spots = query_.spots;
    const Indexing_Tolerances& t = query_.tolerances;
    double residual = 0.0;
    for (std::size_t i = 0; i < radii.size(); ++i) {
      const double error = (radii[i] - spots.radii[i]) / spots.radii[i] / t.radius_fraction;
      residual += error * error;
    }
    for (std::size_t i = 0; i < angles.size(); ++i) {
      const double error = (angles[i] - spots.angles[i]) / t.angle;
      residual += error * error;
    }
    return residual;
  }

  // The predicted radii and angles of spots (as many as measured, at most three), written
  // into the spans.
  void predict(std::span<const Miller_Index> spots, std::span<double> radii,
               std::span<double> angles) const {
    for (std::size_t i = 0; i < spots.size(); ++i) {
      radii[i] = camera_radius(camera_, reciprocal_length(metric_, spots[i]));
    }
    for (std::size_t i = 0; i < angles.size(); ++i) {
      const auto [p, q] = angle_pairs[i];
      angles[i] = interplanar_angle(metric_, spots[p], spots[q]);
    }
  }

  // The predicted radii and angles of the candidate's spots, and its residual.
  void predict(Zone_Candidate& c) const {
    c.radii.assign(c.spots.size(), 0.0);
    c.angles.assign(query_.spots.angles.size(), 0.0);
    predict(c.spots, c.radii, c.angles);
    c.residual = residual_of(c.radii, c.angles);
  }

  // The most inner spots a new candidate may have and still enter.
  int inner_spot_limit() const {
    return held_.size() >= query_.max_candidates && query_.ranking.spots_span_cell
               ? held_.front().candidate.inner_spots
               : std::numeric_limits<int>::max();
  }

  // The inner spots of g1 and g2, counted up to `limit` + 1. Where nothing is absent they are
  // all the zone's lattice points in the cell but the origin: gcd(g1 x g2) - 1.
  int inner_spots(const Miller_Index& g1, const Miller_Index& g2, int limit) const {
    if (nothing_absent_) {
      const Zone_Axis z = cross(g1, g2);
      return std::gcd(std::gcd(z.u, z.v), z.w) - 1;
    }
    return inner_spot_count(g1, g2, absent_, limit);
  }

  // Holds the trial if it ranks among the best; `residual` is its residual as the search
  // summed it, which rounding alone sets apart from the one recomputed here.
  void keep(const std::vector<Miller_Index>& trial, double residual) {
    if (cannot_enter(residual + simplicity_score(cross(trial[0], trial[1])))) {
      return;
    }
    Ranked ranked;
    Zone_Candidate& c = ranked.candidate;
    c.spots = trial;
    const bool full = held_.size() >= query_.max_candidates;
    // Past the worst held candidate's inner spots a new one cannot enter: no need to count on.
    const int limit = inner_spot_limit();
    c.inner_spots = inner_spots(trial[0], trial[1], limit);
    if (c.inner_spots > limit) {
      return;
    }
    c.zone = *zone_of(trial[0], trial[1]);
    canonicalise(group_, ranked);
    // The predictions of the form shown, which every equivalent solution shares to the bit.
    predict(c);
    c.score = c.residual + query_.ranking.simplicity_weight * simplicity(c.zone);
    const auto order = [this](const Ranked& x, const Ranked& y) { return better(x, y); };
    // Equivalent solutions share their canonical form; of several the first found is held.
    if ((full && !better(ranked, held_.front())) || held_keys_.contains(ranked.key)) {
      return;
    }
    held_keys_.insert(ranked.key);
    held_.push_back(std::move(ranked));
    std::ranges::push_heap(held_, order);
    if (held_.size() > query_.max_candidates) {
      std::ranges::pop_heap(held_, order);
      held_keys_.erase(held_.back().key);
      held_.pop_back();
    }
  }

  std::vector<Zone_Candidate> ranked() {
    std::ranges::sort(held_, [this](const Ranked& x, const Ranked& y) { return better(x, y); });
    std::vector<Zone_Candidate> candidates;
    candidates.reserve(held_.size());
    for (Ranked& r : held_) {
      candidates.push_back(std::move(r.candidate));
    }
    return candidates;
  }

  const Zone_Query& query_;
  const Reciprocal_Metric& metric_;
  std::vector<Index_Operation> group_;
  Absence_Rule absent_;
  Camera_Setting camera_;
  // The best candidates so far, a heap with the worst in front, and their canonical forms.
  std::vector<Ranked> held_;
  std::set<Solution_Key> held_keys_;
  bool keeps_simplicity_;  // every operation of the group permutes the axes and their signs
  bool nothing_absent_;    // every reflection of the lattice is allowed
  // The allowed reflections by their indices, up to `bound_` along each axis.
  std::array<int, 3> bound_{};
  std::vector<const Reflection*> table_;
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
