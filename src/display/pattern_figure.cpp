/*
 * Turns a diffraction result into a drawable figure of circles, texts, a range, notes and perhaps
 * a message. The builder fills in size, grid and notes first, stops there if the result has no
 * spots, and otherwise takes allowed and extinct rows either as the result holds them or as
 * structure_spots sorts them by an annotation. Elements are appended in a fixed order: allowed
 * spots, their labels, extinct spots, double-diffraction spots, then the labels of those two.
 * Spots and grid positions travel in parallel vectors, so row n of one must describe row n of the
 * other.
 */
#include "display/pattern_figure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "control/crystal_catalogue.h"
#include "control/number_text.h"
#include "control/units.h"
#include "control/version.h"
#include "display/figure_resolution.h"
#include "display/structure_spots.h"
#include "indexing/four_index.h"

namespace orlenta {

namespace {

// Marker measure of a spot of weight 1, square points: 5 points across.
constexpr double unit_spot_size_pt2 = 25.0;
constexpr double label_size_pt = 8.0;
constexpr double allowed_grey = 0.0;
constexpr double extinct_spot_grey = 0.75;
constexpr double extinct_label_grey = 0.7;

constexpr const char* no_spot_message = "No diffraction spot for these parameters";

void add_spots(Figure& figure, const std::vector<Spot>& spots, double grey, bool filled = true) {
  for (const Spot& spot : spots) {
    figure.elements.emplace_back(
        Figure_Circle{spot.x, spot.y, spot_size_pt2(spot.weight), grey, filled});
  }
}

// Grid positions count from one corner of the index grid, so subtracting the order recentres them:
// with order 3, position 1 is index -2 and position 3 is index 0.
std::string label_of(const Grid_Position& p, Whole order, bool four_index) {
  const long long h = p.i - order;
  const long long k = p.j - order;
  const long long l = p.m - order;
  return four_index ? hkil_label(h, k, l) : hkl_label(h, k, l);
}

void add_labels(Figure& figure, const std::vector<Spot>& spots,
                const std::vector<Grid_Position>& indices, Whole order, double offset, double grey,
                bool four_index) {
  // Pairs rows only as far as both vectors reach, so a spot without a grid position gets no label
  // instead of a read past the end.
  const std::size_t rows = std::min(spots.size(), indices.size());
  for (std::size_t row = 0; row < rows; ++row) {
    figure.elements.emplace_back(Figure_Text{spots[row].x, spots[row].y - offset,
                                             label_of(indices[row], order, four_index),
                                             label_size_pt, grey});
  }
}

// Spots and their grid positions, row-aligned, without a copy.
struct Spot_View {
  const std::vector<Spot>& spots;
  const std::vector<Grid_Position>& indices;
};

// The least and greatest of all x and y values of the sets.
Axis_Range span_of(std::initializer_list<const std::vector<Spot>*> sets) {
  // Start values that any finite number replaces; if the sets are empty they stay infinite, which
  // the caller takes as having no range. The running value stands first in each list, so a NaN
  // coordinate loses the comparison and is passed over.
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

}  // namespace

std::string hkl_str(long long q) {
  if (q < 0) {
    // Through unsigned arithmetic, so that the most negative value has a magnitude too.
    const unsigned long long magnitude = 0ULL - static_cast<unsigned long long>(q);
    return "\\overline{" + std::to_string(magnitude) + "}";
  }
  return std::to_string(q);
}

std::string hkl_label(long long h, long long k, long long l) {
  return "$(" + hkl_str(h) + "\\ " + hkl_str(k) + "\\ " + hkl_str(l) + ")$";
}

std::string hkil_label(long long h, long long k, long long l) {
  // The indices are narrowed to int for the conversion, so they must fit in one. For (1 0 0) the
  // four-index form is (1 0 -1 0), the third index being -(h + k).
  const Miller_Bravais_Index g =
      four_index(Miller_Index{static_cast<int>(h), static_cast<int>(k), static_cast<int>(l)});
  return "$(" + hkl_str(g.h) + "\\ " + hkl_str(g.k) + "\\ " + hkl_str(g.i) + "\\ " + hkl_str(g.l) +
         ")$";
}

double spot_size_pt2(double weight) {
  // Weight scales the area, so the diameter grows with its square root: weight 4 gives 100 square
  // points, 10 points across.
  return unit_spot_size_pt2 * weight;
}

bool draws_extinct(const Parameter_State& state, const Figure_Switches& switches,
                   bool with_structure) {
  // A structure finds absences in a primitive cell too: its glides and screws.
  return (with_structure || state.bravais != lattice_code::primitive) && switches.extinct;
}

double label_offset(const Diffraction_Result& result, const Parameter_State& state) {
  return 0.2 * result.rec_const_ave * state.cameraC.value() * mm_per_metre;
}

Figure_Switches switches_of(const Parameter_State& state) {
  // An option counts as on only when its state value is exactly 1. Four-index labels also need
  // hexagonal axes, so that choice is dropped for other cells. The braces fill the struct by
  // position and must follow its field order.
  return {state.midx == 1, state.gl == 1, state.extinct == 1,
          state.fidx == 1 && has_hexagonal_axes(state.System_No, state.bravais)};
}

std::vector<Figure_Note> pattern_notes(const Parameter_State& state) {
  const auto text = [](const auto& value) { return header_text(value); };
  // The deviation is kept as a fraction; the notes give the percentage it was typed as.
  char deviation[32];
  // Twelve significant digits hide the rounding of the multiplication: 0.07 * 100 is slightly
  // above 7 in binary, yet prints as 7 %.
  std::snprintf(deviation, sizeof deviation, "%.12g %%", state.spotD.value() * 100.0);
  return {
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
}

Figure build_pattern_figure(const Diffraction_Result& result, const Parameter_State& state) {
  return build_pattern_figure(result, state, switches_of(state));
}

Figure build_pattern_figure(const Diffraction_Result& result, const Parameter_State& state,
                            const Figure_Switches& switches, const Pattern_Annotation* annotation) {
  Figure figure;
  figure.width_in = figure_side_in;
  figure.height_in = figure_side_in;
  figure.grid = switches.grid;
  figure.notes = pattern_notes(state);

  // The notes are already set, so an empty plot keeps them. A failure text takes precedence over
  // the general message.
  if (!result.failure.empty() || result.diff_spot.empty()) {
    figure.message = result.failure.empty() ? no_spot_message : result.failure;
    return figure;
  }

  // A structure sorts the spots itself: it knows the glides and screws, and it sees the
  // centring of its space group where a triclinic cell holds a centred setting.
  const Structure_Spots sorted =
      annotation ? structure_spots(result, *annotation) : Structure_Spots{};
  // The views hold references into sorted or result, so both must stay alive until the last
  // element is added.
  const Spot_View allowed = annotation ? Spot_View{sorted.allowed.spots, sorted.allowed.indices}
                                       : Spot_View{result.diff_spot, result.indices};
  const Spot_View extinct = annotation ? Spot_View{sorted.extinct.spots, sorted.extinct.indices}
                                       : Spot_View{result.diff_spot_ext, result.indices_ext};

  add_spots(figure, allowed.spots, allowed_grey);
  const double offset = label_offset(result, state);

  // The extinct spots count whether or not they are drawn, so the extinct switch never
  // moves the view.
  const Axis_Range range = result.diff_spot_ext.empty()
                               ? span_of({&result.diff_spot})
                               : span_of({&result.diff_spot, &result.diff_spot_ext});
  // An infinite bound, from no usable coordinate or from an infinite one, leaves the range unset
  // and gives a message, while the remaining elements are still added.
  if (std::isfinite(range.lo) && std::isfinite(range.hi)) {
    figure.range = range;
  } else {
    figure.message = "The spots have no finite position";
  }

  if (switches.labels) {
    add_labels(figure, allowed.spots, allowed.indices, result.hkl_order, offset, allowed_grey,
               switches.four_index);
  }
  if (draws_extinct(state, switches, annotation != nullptr)) {
    add_spots(figure, extinct.spots, extinct_spot_grey);
    // Without an annotation this set is empty and nothing is added. The last argument draws these
    // spots unfilled, which tells them from the extinct ones of the same grey.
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
