/*
 * Chooses the reflections that give Kikuchi lines, places each pair of lines on the screen and
 * cuts them to a square. The choice depends on the cell, centring and optional strengths but not
 * on the tilt, which moves the lines alone. kikuchi_drawings runs the whole chain, and a
 * reflection leaves it when it has no trace or when either line misses the square. Lines and
 * segments share one clipping routine and differ in the starting range of the parameter t.
 */
#include "physics/kikuchi_lines.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/units.h"
#include "physics/centring_masks.h"

namespace orlenta {

namespace {

// |g| of reflections counted as one shell, relative.
constexpr double shell_tolerance = 1e-9;

// The length is lambda |g|, as the geometry's reciprocal vectors carry the wavelength. The tilt is
// left out because a turn keeps lengths.
double scaled_length(const Cell_Geometry& g, const Reflection& r) {
  const Turned_Point p = turned_reciprocal_point(g, r.h, r.k, r.l);
  return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
}

// The one of g and -g that stands for both.
bool is_representative(const Reflection& r) {
  // 1 0 -1 is kept and -1 0 1 is not. 0 0 0 fails as well, so the origin never becomes a candidate
  // and cannot be the shortest length.
  return r.h > 0 || (r.h == 0 && (r.k > 0 || (r.k == 0 && r.l > 0)));
}

// The interval of t over which p + t d lies within lo..hi on one axis.
void narrow(double p, double d, double lo, double hi, double& t_lo, double& t_hi) {
  // A line parallel to this axis's bounds lies between them for every t or for none. In the second
  // case an infinite t_lo makes the range empty.
  if (d == 0.0) {
    if (p < lo || p > hi) {
      t_lo = std::numeric_limits<double>::infinity();
    }
    return;
  }
  // A negative d swaps the two crossings, hence the min and max below. With p = 5, d = -1 and
  // bounds -10..10, a is 15 and b is -5, so t runs from -5 to 15.
  const double a = (lo - p) / d;
  const double b = (hi - p) / d;
  t_lo = std::max(t_lo, std::min(a, b));
  t_hi = std::min(t_hi, std::max(a, b));
}

// The part of p + t d with t in t_lo..t_hi that lies within the square lo..hi.
std::optional<Screen_Segment> clip_between(const Screen_Point& p, const Screen_Point& d,
                                           double t_lo, double t_hi, double lo, double hi) {
  narrow(p.x, d.x, lo, hi, t_lo, t_hi);
  narrow(p.y, d.y, lo, hi, t_lo, t_hi);
  // The strict comparison drops a mere touch at a corner. The finite tests catch a range that
  // neither axis has bounded, as for a line with a zero direction.
  if (!(t_lo < t_hi) || !std::isfinite(t_lo) || !std::isfinite(t_hi)) {
    return std::nullopt;
  }
  const auto at = [&](double t) { return Screen_Point{p.x + t * d.x, p.y + t * d.y}; };
  return Screen_Segment{at(t_lo), at(t_hi)};
}

}  // namespace

std::vector<Reflection> kikuchi_reflections(const Cell_Geometry& geometry, Whole hkl_order,
                                            Whole bravais, const Reflection_Strength& strength) {
  struct Candidate {
    Reflection g;
    double length = 0.0;
  };
  std::vector<Candidate> candidates;
  // An order out of range is clamped here, not answered with an empty list as for the excited
  // points. The clamped n must also go to the centring test, because the positions are offset by
  // it.
  const int n = static_cast<int>(std::clamp(hkl_order, min_order, max_order));
  for (int i = 0; i <= 2 * n; ++i) {
    for (int j = 0; j <= 2 * n; ++j) {
      for (int m = 0; m <= 2 * n; ++m) {
        const Reflection g{i - n, j - n, m - n};
        if (is_representative(g) && allowed_by_centring(bravais, {i, j, m}, n)) {
          candidates.push_back({g, scaled_length(geometry, g)});
        }
      }
    }
  }
  // The strongest reflection is sought over the whole grid of the order, before any cut by length.
  // If it is 100, those of 5 and above stay; if no strength is above 0, none stay.
  if (strength) {
    std::vector<double> power;
    power.reserve(candidates.size());
    double strongest = 0.0;
    for (const Candidate& c : candidates) {
      power.push_back(strength(c.g));
      strongest = std::max(strongest, power.back());
    }
    std::vector<Candidate> strong;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (strongest > 0.0 && power[i] >= kikuchi_strong_fraction * strongest) {
        strong.push_back(candidates[i]);
      }
    }
    candidates = std::move(strong);
  }
  // Taken after the strength filter, so a weak short reflection does not set the reach for the
  // strong ones.
  double shortest = std::numeric_limits<double>::infinity();
  for (const Candidate& c : candidates) {
    shortest = std::min(shortest, c.length);
  }
  // The margin keeps reflections lying right on the limit from being lost to rounding. In a
  // primitive cubic cell 1 0 0 is shortest, so 2 0 0 at exactly twice its length stays and 2 1 0
  // at 2.236 times goes.
  const double limit = kikuchi_reach * shortest * (1.0 + shell_tolerance);
  // Written as a negation so that a length that is not-a-number is erased too.
  std::erase_if(candidates, [&](const Candidate& c) { return !(c.length <= limit); });
  // Stability keeps reflections of equal length in grid order.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& p, const Candidate& q) { return p.length < q.length; });
  std::vector<Reflection> reflections;
  reflections.reserve(candidates.size());
  for (const Candidate& c : candidates) {
    reflections.push_back(c.g);
  }
  return reflections;
}

std::optional<Kikuchi_Pair> kikuchi_pair(const Cell_Geometry& geometry, const Crystal_Tilt& tilt,
                                         const Reflection& g, double camera_length_m) {
  const Turned_Point p =
      apply_tilt(tilt_matrix(tilt), turned_reciprocal_point(geometry, g.h, g.k, g.l));
  const double across = std::hypot(p.x, p.y);
  const double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  // `across` divides below, so a g along the beam must stop here; so must 0 0 0, for which both
  // sides are 0.
  if (!(across > length * 1e-9)) {
    return std::nullopt;
  }
  const double camera_mm = camera_length_m * mm_per_metre;
  const Screen_Point normal{p.x / across, p.y / across};
  const Screen_Point direction{-normal.y, normal.x};
  // The screen lies at z = -L: g_x x + g_y y = g_z L.
  const double offset = p.z * camera_mm / across;
  // With length 0.02, p.z 0.001 and a camera constant of 1 m, the offset is about 50 mm and half
  // is 10 mm, giving lines at about 40 and 60 mm. With p.z = 0 they lie at -10 and +10 mm.
  const double half = length * camera_mm / 2.0;
  Kikuchi_Pair pair;
  pair.g = g;
  pair.trace = {{offset * normal.x, offset * normal.y}, direction};
  for (std::size_t side = 0; side < 2; ++side) {
    const double at = offset + (side == 0 ? -half : half);
    pair.lines[side] = {{at * normal.x, at * normal.y}, direction};
  }
  return pair;
}

std::optional<Screen_Segment> clip_to_square(const Screen_Line& line, double lo, double hi) {
  // The parameter starts unbounded; the square alone limits it.
  return clip_between(line.point, line.direction, -std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::infinity(), lo, hi);
}

std::optional<Screen_Segment> clip_to_square(const Screen_Segment& segment, double lo, double hi) {
  // `along` is not normalised: t = 0 is `from` and t = 1 is `to`, so the starting range 0..1 keeps
  // the result within the segment.
  const Screen_Point along{segment.to.x - segment.from.x, segment.to.y - segment.from.y};
  return clip_between(segment.from, along, 0.0, 1.0, lo, hi);
}

std::vector<Kikuchi_Drawing> kikuchi_drawings(const Cell_Geometry& geometry,
                                              const Crystal_Tilt& tilt, Whole hkl_order,
                                              Whole bravais, double camera_length_m, double lo,
                                              double hi, const Reflection_Strength& strength) {
  std::vector<Kikuchi_Drawing> drawings;
  for (const Reflection& g : kikuchi_reflections(geometry, hkl_order, bravais, strength)) {
    const std::optional<Kikuchi_Pair> pair = kikuchi_pair(geometry, tilt, g, camera_length_m);
    if (!pair) {
      continue;
    }
    const std::optional<Screen_Segment> first = clip_to_square(pair->lines[0], lo, hi);
    const std::optional<Screen_Segment> second = clip_to_square(pair->lines[1], lo, hi);
    // A pair is kept whole or dropped whole, so both entries of a drawing hold a real segment.
    if (first && second) {
      drawings.push_back({g, {*first, *second}});
    }
  }
  return drawings;
}

}  // namespace orlenta
