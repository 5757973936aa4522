/*
 * Turns the result of one diffraction pass and the parameter state into a Figure of circles,
 * texts, paths, a range and notes. build_pattern_figure sets size, grid and notes first, then
 * returns early with a message when there is no allowed spot, or with rings when they are switched
 * on and supplied. Otherwise it takes its spot lists from the structure annotation or straight
 * from the pass and appends circles, lines and labels. The range spans the spots of the pass
 * itself and is also the square at which the Laue circle and the Kikuchi lines are cut. Labels are
 * written in the markup that parse_math_text reads, so both sides must agree on it.
 */
#include "figure/pattern_figure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/number_text.h"
#include "base/units.h"
#include "base/version.h"
#include "crystal/crystal_catalogue.h"
#include "crystal/four_index.h"
#include "figure/figure_resolution.h"
#include "figure/ring_figure.h"
#include "figure/structure_spots.h"
#include "physics/cell_geometry.h"
#include "physics/crystal_tilt.h"
#include "physics/kikuchi_lines.h"
#include "session/state_computation.h"

namespace orlenta {

namespace {

// Marker measure of a spot of weight 1, square points: 5 points across.
constexpr double unit_spot_size_pt2 = 25.0;
constexpr double label_size_pt = 8.0;
constexpr double allowed_grey = 0.0;
constexpr double extinct_spot_grey = 0.75;
constexpr double extinct_label_grey = 0.7;

constexpr double kikuchi_width_pt = 0.6;
constexpr double kikuchi_grey = 0.35;
constexpr double laue_circle_width_pt = 0.8;
constexpr double laue_circle_grey = 0.5;
// The circle is drawn as straight chords between neighbouring points, so this count decides how
// smooth it looks.
constexpr int laue_circle_points = 360;

constexpr const char* no_spot_message = "No diffraction spot for these parameters";

// With `filled` false the circles are outlines, which sets the double diffraction spots apart from
// the extinct ones of the same grey.
void add_spots(Figure& figure, const std::vector<Spot>& spots, double grey, bool filled = true) {
  for (const Spot& spot : spots) {
    figure.elements.emplace_back(
        Figure_Circle{spot.x, spot.y, spot_size_pt2(spot.weight), grey, filled});
  }
}

// Grid positions are counted from the corner of the index grid, so `order` is subtracted to bring
// the direct beam to 0 0 0. At order 3 the position 4, 3, 1 becomes h = 1, k = 0, l = -2.
std::string label_of(const Grid_Position& p, Whole order, bool four_index) {
  const long long h = p.i - order;
  const long long k = p.j - order;
  const long long l = p.m - order;
  return four_index ? hkil_label(h, k, l) : hkl_label(h, k, l);
}

// Row n of `spots` belongs to row n of `indices`; filtering or sorting one list alone would put
// wrong indices on the spots. If the lengths differ, the surplus rows get no label.
void add_labels(Figure& figure, const std::vector<Spot>& spots,
                const std::vector<Grid_Position>& indices, Whole order, double offset, double grey,
                bool four_index) {
  const std::size_t rows = std::min(spots.size(), indices.size());
  for (std::size_t row = 0; row < rows; ++row) {
    figure.elements.emplace_back(Figure_Text{spots[row].x, spots[row].y - offset,
                                             label_of(indices[row], order, four_index),
                                             label_size_pt, grey});
  }
}

// Spots and their grid positions, row-aligned, without a copy.
struct Spot_View {
  // Both members are references, so the vectors they name must outlive the view; binding one to a
  // temporary would leave it dangling.
  const std::vector<Spot>& spots;
  const std::vector<Grid_Position>& indices;
};

// The least and greatest of all x and y values of the sets.
Axis_Range span_of(std::initializer_list<const std::vector<Spot>*> sets) {
  // x and y share one pair of limits, which makes the plotted area a square: spots at (-3, 1) and
  // (2, 5) give -3 to 5 on both axes. Sets without a spot leave lo at plus and hi at minus
  // infinity, which pattern_range turns into no range.
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  for (const std::vector<Spot>* set : sets) {
    for (const Spot& spot : *set) {
      lo = std::min({lo, spot.x, spot.y});
      hi = std::max({hi, spot.x, spot.y});
    }
  }
  return {lo, hi};
}

Figure_Point figure_point(const Screen_Point& p) {
  return {p.x, p.y};
}

// The Laue circle of the state's tilt, in the pieces that lie within the range.
void add_laue_circle(Figure& figure, const Crystal_Tilt& tilt, const Parameter_State& state,
                     const Axis_Range& range) {
  const std::vector<Screen_Point> circle =
      laue_circle(tilt, state.cameraC.value(), laue_circle_points);
  Figure_Path piece{{}, laue_circle_width_pt, laue_circle_grey, true};
  // Each step takes the chord from the point before to this one, hence the start at 1. Chords
  // wholly outside the range add nothing.
  for (std::size_t i = 1; i < circle.size(); ++i) {
    const std::optional<Screen_Segment> part =
        clip_to_square(Screen_Segment{circle[i - 1], circle[i]}, range.lo, range.hi);
    if (!part) {
      continue;
    }
    // A chord that does not begin where the last one ended means that the circle left the square
    // in between, so a new piece starts; joining them would draw a line across the gap. The
    // comparison is exact and relies on an end inside the square coming back from the clipping
    // unchanged.
    if (piece.points.empty() || piece.points.back() != figure_point(part->from)) {
      // The piece is still empty at the first visible chord and must not be stored then. It is
      // copied, not moved, because its width, grey and dash setting serve the next piece too.
      if (piece.points.size() >= 2) {
        figure.paths.push_back(piece);
      }
      piece.points = {figure_point(part->from)};
    }
    piece.points.push_back(figure_point(part->to));
  }
  // The loop stores a piece only when another begins, so the last one is still waiting here.
  if (piece.points.size() >= 2) {
    figure.paths.push_back(std::move(piece));
  }
}

// The lines arrive already cut at the range, and each becomes a path of its own with two points.
// The tilt is passed on even when it is zero.
void add_kikuchi_lines(Figure& figure, const Crystal_Tilt& tilt, const Parameter_State& state,
                       const Axis_Range& range, const Reflection_Strength& strength) {
  const Cell_Geometry geometry = make_cell_geometry(state);
  for (const Kikuchi_Drawing& pair :
       kikuchi_drawings(geometry, tilt, state.hkl_order, state.bravais, state.cameraC.value(),
                        range.lo, range.hi, strength)) {
    for (const Screen_Segment& line : pair.lines) {
      figure.paths.push_back(
          {{figure_point(line.from), figure_point(line.to)}, kikuchi_width_pt, kikuchi_grey});
    }
  }
}

}  // namespace

// The bar stands in for the minus sign and covers the whole number: -12 becomes \overline{12},
// while 0 and 12 stay plain digits.
std::string hkl_str(long long q) {
  if (q < 0) {
    // Through unsigned arithmetic, so that the most negative value has a magnitude too.
    const unsigned long long magnitude = 0ULL - static_cast<unsigned long long>(q);
    return "\\overline{" + std::to_string(magnitude) + "}";
  }
  return std::to_string(q);
}

// The escaped spaces are needed because the math subset drops plain ones: with those, 1 1 0 would
// be shown as (110).
std::string hkl_label(long long h, long long k, long long l) {
  return "$(" + hkl_str(h) + "\\ " + hkl_str(k) + "\\ " + hkl_str(l) + ")$";
}

// The third index is derived, not passed in: 1, 1, 0 gives 1, 1, -2, 0. The casts narrow to int,
// so the indices must fit one.
std::string hkil_label(long long h, long long k, long long l) {
  const Miller_Bravais_Index g =
      four_index(Miller_Index{static_cast<int>(h), static_cast<int>(k), static_cast<int>(l)});
  return "$(" + hkl_str(g.h) + "\\ " + hkl_str(g.k) + "\\ " + hkl_str(g.i) + "\\ " + hkl_str(g.l) +
         ")$";
}

// The measure is the square of the diameter, so the weight scales the area: weight 1 gives 25, 5
// points across, and weight 0.25 gives 6.25, 2.5 points across.
double spot_size_pt2(double weight) {
  return unit_spot_size_pt2 * weight;
}

bool draws_extinct(const Parameter_State& state, const Figure_Switches& switches,
                   bool with_structure) {
  // A structure finds absences in a primitive cell too: its glides and screws.
  return (with_structure || state.bravais != lattice_code::primitive) && switches.extinct;
}

// With rec_const_ave 0.01 and a camera constant of 1 m the offset is 0.2 x 0.01 x 1 x 1000 = 2 mm.
double label_offset(const Diffraction_Result& result, const Parameter_State& state) {
  return 0.2 * result.rec_const_ave * state.cameraC.value() * mm_per_metre;
}

Figure_Switches switches_of(const Parameter_State& state) {
  return {.labels = state.midx == 1,
          .grid = state.gl == 1,
          .extinct = state.extinct == 1,
          .four_index = state.fidx == 1 && has_hexagonal_axes(state.System_No, state.bravais),
          .kikuchi = state.kikuchi == 1,
          .rings = state.rings == 1};
}

std::vector<Figure_Note> pattern_notes(const Parameter_State& state) {
  const auto text = [](const auto& value) { return header_text(value); };
  // The deviation is kept as a fraction; the notes give the percentage it was typed as.
  char deviation[32];
  // Twelve digits hide the rounding of the product: a fraction of 0.07 times 100 is
  // 7.000000000000001 in binary arithmetic but is written as 7 %.
  std::snprintf(deviation, sizeof deviation, "%.12g %%", state.spotD.value() * 100.0);
  std::vector<Figure_Note> notes{
      {"Software", "Orlenta " + std::string(program_version)},
      {"System", state.Crystal_System},
      {"Lattice", state.Bravais_Lattice},
      {"Cell", "a = " + text(state.a) + " nm, b = " + text(state.b) + " nm, c = " + text(state.c) +
                   " nm, alpha = " + text(state.alpha) + " deg, beta = " + text(state.beta) +
                   " deg, gamma = " + text(state.gamma) + " deg"},
      {"Zone", std::string(1, '[') + text(state.incident_h) + " " + text(state.incident_k) + " " +
                   text(state.incident_l) + "]"},
      {"Voltage", text(state.accvolt) + " kV"},
      {"Camera constant", text(state.cameraC) + " m"},
      {"Deviation", deviation},
      {"Order", text(state.hkl_order)},
  };
  // Only a tilted crystal gains the note, so that other files stay as they were.
  if (is_tilted({state.tilt_x_deg, state.tilt_y_deg})) {
    // A number in this format takes at most 19 characters, so two of them with the words around
    // them need 52 and the closing zero.
    char tilt[64];
    std::snprintf(tilt, sizeof tilt, "x %.12g deg, y %.12g deg", state.tilt_x_deg,
                  state.tilt_y_deg);
    notes.push_back({"Crystal tilt", tilt});
  }
  return notes;
}

Figure build_pattern_figure(const Diffraction_Result& result, const Parameter_State& state) {
  return build_pattern_figure(result, state, switches_of(state));
}

std::optional<Axis_Range> pattern_range(const Diffraction_Result& result) {
  if (!result.failure.empty() || result.diff_spot.empty()) {
    return std::nullopt;
  }
  const Axis_Range range = result.diff_spot_ext.empty()
                               ? span_of({&result.diff_spot})
                               : span_of({&result.diff_spot, &result.diff_spot_ext});
  // A single infinite coordinate makes one end of the span infinite, and no axis can be scaled to
  // that.
  if (!std::isfinite(range.lo) || !std::isfinite(range.hi)) {
    return std::nullopt;
  }
  return range;
}

Figure build_pattern_figure(const Diffraction_Result& result, const Parameter_State& state,
                            const Figure_Switches& switches, const Pattern_Annotation* annotation,
                            const Reflection_Strength& kikuchi_strength,
                            const std::vector<Powder_Ring>* rings) {
  Figure figure;
  figure.width_in = figure_side_in;
  figure.height_in = figure_side_in;
  figure.grid = switches.grid;
  figure.notes = pattern_notes(state);

  // A failure text takes precedence over the general message. The size, grid and notes set above
  // stay in the empty plot.
  if (!result.failure.empty() || result.diff_spot.empty()) {
    figure.message = result.failure.empty() ? no_spot_message : result.failure;
    return figure;
  }
  // The extinct spots count whether or not they are drawn, so the extinct switch never
  // moves the view; the rings keep it too.
  const std::optional<Axis_Range> range = pattern_range(result);
  // Without a ring list the spots are drawn even if the switch is on.
  if (switches.rings && rings) {
    if (range) {
      figure.range = range;
      add_ring_items(figure, *rings, state, switches.labels, switches.four_index,
                     annotation != nullptr);
    } else {
      figure.message = "The spots have no finite position";
    }
    return figure;
  }

  // A structure sorts the spots itself: it knows the glides and screws, and it sees the
  // centring of its space group where a triclinic cell holds a centred setting.
  const Structure_Spots sorted =
      annotation ? structure_spots(result, *annotation) : Structure_Spots{};
  // The views point into `sorted` or `result`, so `sorted` has to stay alive until the last label
  // is added.
  const Spot_View allowed = annotation ? Spot_View{sorted.allowed.spots, sorted.allowed.indices}
                                       : Spot_View{result.diff_spot, result.indices};
  const Spot_View extinct = annotation ? Spot_View{sorted.extinct.spots, sorted.extinct.indices}
                                       : Spot_View{result.diff_spot_ext, result.indices_ext};

  add_spots(figure, allowed.spots, allowed_grey);
  const double offset = label_offset(result, state);

  if (range) {
    figure.range = range;
    const Crystal_Tilt tilt{state.tilt_x_deg, state.tilt_y_deg};
    // Only a tilted crystal gets a Laue circle, whereas the Kikuchi lines below depend on their
    // switch alone.
    if (is_tilted(tilt)) {
      add_laue_circle(figure, tilt, state, *range);
    }
    if (switches.kikuchi) {
      add_kikuchi_lines(figure, tilt, state, *range, kikuchi_strength);
    }
  } else {
    figure.message = "The spots have no finite position";
  }

  if (switches.labels) {
    add_labels(figure, allowed.spots, allowed.indices, result.hkl_order, offset, allowed_grey,
               switches.four_index);
  }
  if (draws_extinct(state, switches, annotation != nullptr)) {
    add_spots(figure, extinct.spots, extinct_spot_grey);
    // Without an annotation this list is empty and the call adds nothing.
    add_spots(figure, sorted.double_diffraction.spots, extinct_spot_grey, false);
    if (switches.labels) {
      add_labels(figure, extinct.spots, extinct.indices, result.hkl_order, offset,
                 extinct_label_grey, switches.four_index);
      add_labels(figure, sorted.double_diffraction.spots, sorted.double_diffraction.indices,
                 result.hkl_order, offset, extinct_label_grey, switches.four_index);
    }
  }
  return figure;
}

}  // namespace orlenta
