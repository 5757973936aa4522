// Kikuchi line pairs: which reflections give them and where their lines cross the screen.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "base/number.h"
#include "physics/cell_geometry.h"
#include "physics/crystal_tilt.h"
#include "physics/pattern_request.h"

namespace orlenta {

// Kikuchi lines are drawn for the allowed reflections up to this many times the shortest
// allowed |g|.
inline constexpr double kikuchi_reach = 2.0;
// With a structure, only the strong ones count: |F|^2 at least this fraction of the largest.
inline constexpr double kikuchi_strong_fraction = 0.05;

struct Reflection {
  int h = 0;
  int k = 0;
  int l = 0;
  friend bool operator==(const Reflection&, const Reflection&) = default;
};

// |F|^2 of a reflection, in any unit; none: every reflection counts as strong.
using Reflection_Strength = std::function<double(const Reflection&)>;

// A straight line on the screen through `point` along the unit vector `direction`, mm.
struct Screen_Line {
  Screen_Point point;
  Screen_Point direction;
};

// The pair of reflection g: its plane's trace on the screen, where g . (x, y, -L) = 0, and the
// two lines parallel to it at -R_g / 2 and +R_g / 2 along g's direction on the screen, with
// R_g = lambda L |g|.
struct Kikuchi_Pair {
  Reflection g;
  Screen_Line trace;
  std::array<Screen_Line, 2> lines;
};

// The reflections that give pairs: those of the grid of the order that the centring `bravais`
// allows (and, with a `strength`, that are strong), no longer than kikuchi_reach times the
// shortest of them, one of each g and -g (the one whose first index other than 0 is positive),
// shortest first, then in grid order.
std::vector<Reflection> kikuchi_reflections(const Cell_Geometry& geometry, Whole hkl_order,
                                            Whole bravais,
                                            const Reflection_Strength& strength = {});

// The pair of `g` for the crystal turned by `tilt` and the camera constant in m; nothing when
// g runs along the beam and has no trace.
std::optional<Kikuchi_Pair> kikuchi_pair(const Cell_Geometry& geometry, const Crystal_Tilt& tilt,
                                         const Reflection& g, double camera_length_m);

// A piece of a line, mm.
struct Screen_Segment {
  Screen_Point from;
  Screen_Point to;
  friend bool operator==(const Screen_Segment&, const Screen_Segment&) = default;
};

// The part of the line within the square lo..hi on both axes; nothing when it misses it or only
// touches it at a point.
std::optional<Screen_Segment> clip_to_square(const Screen_Line& line, double lo, double hi);

// The part of the segment within the square; nothing when it misses it or only touches it.
std::optional<Screen_Segment> clip_to_square(const Screen_Segment& segment, double lo, double hi);

// A pair as drawn: both its lines clipped to the square.
struct Kikuchi_Drawing {
  Reflection g;
  std::array<Screen_Segment, 2> lines;
};

// The pairs of kikuchi_reflections whose two lines both cross the square lo..hi, in that order.
std::vector<Kikuchi_Drawing> kikuchi_drawings(const Cell_Geometry& geometry,
                                              const Crystal_Tilt& tilt, Whole hkl_order,
                                              Whole bravais, double camera_length_m, double lo,
                                              double hi, const Reflection_Strength& strength = {});

}  // namespace orlenta
