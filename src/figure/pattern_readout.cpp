/*
 * Tells what lies under the pointer on a drawn pattern and measures two selected spots against
 * each other. pattern_readout lists the spots in the order and at the sizes the figure draws them
 * and hands them, with metric, camera and layout, to a Pattern_Readout. After that, hover, leave
 * and click change only the pointer and the selection, and text and rings work out their answer
 * from these at each call. The selection holds places in spots_, which mean nothing in another
 * object, so keep_selection carries it over by Miller index.
 */
#include "figure/pattern_readout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "crystal/miller_index.h"
#include "figure/pattern_figure.h"
#include "figure/structure_spots.h"
#include "physics/electron_wavelength.h"
#include "session/parameter_state.h"

namespace orlenta {
namespace {

// How far outside its circle a spot still counts as under the pointer, pixels.
constexpr double hover_reach_px = 4.0;
// How far a selection ring lies outside the circle of its spot, pixels.
constexpr double ring_gap_px = 4.0;

// Pairs spots and indices row by row, as the figure does for its labels, and ignores surplus rows.
// Without a metric the geometry of a record holds the indices alone.
void add_spots(std::vector<Readout_Spot>& out, const std::vector<Spot>& spots,
               const std::vector<Grid_Position>& indices, Whole order,
               const std::optional<Reciprocal_Metric>& metric, const Camera_Setting& camera,
               Absence absence) {
  const std::size_t rows = std::min(spots.size(), indices.size());
  for (std::size_t row = 0; row < rows; ++row) {
    const Spot& spot = spots[row];
    const Miller_Index g = miller_of(indices[row], order);
    Spot_Record record;
    record.geometry = metric ? read_spot(*metric, camera, g) : Spot_Readout{g};
    record.weight = spot.weight;
    record.absence = absence;
    out.push_back({spot.x, spot.y, spot_size_pt2(spot.weight), record});
  }
}

}  // namespace

Pattern_Readout::Pattern_Readout(std::vector<Readout_Spot> spots,
                                 std::optional<Reciprocal_Metric> metric, Camera_Setting camera,
                                 Figure_Layout layout, double dots_per_inch,
                                 Index_Notation notation)
    : spots_(std::move(spots)),
      metric_(std::move(metric)),
      camera_(camera),
      layout_(std::move(layout)),
      dots_per_inch_(dots_per_inch),
      notation_(notation) {}

double Pattern_Readout::radius_of(const Readout_Spot& spot) const {
  return circle_radius(spot.size_pt2, dots_per_inch_);
}

// Without a view there is no mapping to pixels, and without a metric no spot is ever found, so a
// click then only clears the selection.
std::optional<std::size_t> Pattern_Readout::spot_at(QPointF device) const {
  if (!layout_.view || !metric_) {
    return std::nullopt;
  }
  std::optional<std::size_t> nearest;
  double nearest_distance = 0.0;
  for (std::size_t i = 0; i < spots_.size(); ++i) {
    const Readout_Spot& spot = spots_[i];
    const QPointF centre = layout_.to_device(spot.x, spot.y);
    const double distance = std::hypot(device.x() - centre.x(), device.y() - centre.y());
    // A spot with a radius of 7 pixels is hit up to 11 pixels from its centre. The negated
    // comparison also rejects a distance that is not a number, which would pass a plain "greater
    // than" test.
    if (!(distance <= radius_of(spot) + hover_reach_px)) {
      continue;
    }
    // Spots are visited in drawing order, so "<=" lets the later of two equally near spots win,
    // the one lying on top.
    if (!nearest || distance <= nearest_distance) {
      nearest = i;
      nearest_distance = distance;
    }
  }
  return nearest;
}

void Pattern_Readout::hover(QPointF device) {
  pointer_ = device;
}

// The selection stays, so a measured pair can still be read with the pointer elsewhere.
void Pattern_Readout::leave() {
  pointer_.reset();
}

void Pattern_Readout::click(QPointF device) {
  pointer_ = device;
  const std::optional<std::size_t> spot = spot_at(device);
  if (!spot) {
    clear();
    return;
  }
  // With A and B selected, a click on C leaves C alone, and a click on A leaves A alone. This must
  // follow the test for a miss and precede the search below, which would otherwise find A and
  // change nothing.
  if (selected_.size() == 2) {
    selected_.clear();
  }
  // A second click on the one selected spot has no effect, so a click cannot pair a spot with
  // itself.
  if (std::find(selected_.begin(), selected_.end(), *spot) == selected_.end()) {
    selected_.push_back(*spot);
  }
}

void Pattern_Readout::clear() {
  selected_.clear();
}

// Indices that the new figure does not show are dropped, so a pair may shrink to one spot.
// `before` must be another object, since the own selection is emptied before the other is read.
void Pattern_Readout::keep_selection(const Pattern_Readout& before) {
  pointer_ = before.pointer_;
  selected_.clear();
  for (const std::size_t s : before.selected_) {
    const Miller_Index& g = before.spots_[s].record.geometry.hkl;
    const auto same = std::find_if(spots_.begin(), spots_.end(), [&g](const Readout_Spot& spot) {
      return spot.record.geometry.hkl == g;
    });
    if (same != spots_.end()) {
      selected_.push_back(static_cast<std::size_t>(same - spots_.begin()));
    }
  }
}

std::vector<Screen_Position> Pattern_Readout::selected_positions() const {
  std::vector<Screen_Position> positions;
  for (const std::size_t s : selected_) {
    positions.push_back({spots_[s].x, spots_[s].y});
  }
  return positions;
}

std::vector<Selection_Ring> Pattern_Readout::rings() const {
  std::vector<Selection_Ring> rings;
  for (const std::size_t i : selected_) {
    const Readout_Spot& spot = spots_[i];
    rings.push_back({layout_.to_device(spot.x, spot.y), radius_of(spot) + ring_gap_px});
  }
  return rings;
}

std::string Pattern_Readout::text() const {
  // A pair comes first so that its measurement stays on show while the pointer moves over other
  // spots.
  if (selected_.size() == 2 && metric_) {
    const Miller_Index& g1 = spots_[selected_[0]].record.geometry.hkl;
    const Miller_Index& g2 = spots_[selected_[1]].record.geometry.hkl;
    return pair_text(read_spot_pair(*metric_, camera_, g1, g2), notation_);
  }
  if (pointer_) {
    if (const std::optional<std::size_t> spot = spot_at(*pointer_)) {
      return spot_text(spots_[*spot].record, notation_);
    }
    // The position is mapped back to mm only with a view and a positive scale, and the margins
    // around the plot area give no position.
    if (layout_.view && layout_.scale > 0.0 && layout_.plot_area.contains(*pointer_)) {
      const QPointF mm = layout_.to_data(*pointer_);
      return pointer_text(mm.x(), mm.y(), camera_);
    }
  }
  // Reached when the pointer is off the canvas, or is over neither a spot nor the plot area.
  if (selected_.size() == 1) {
    return spot_text(spots_[selected_[0]].record, notation_);
  }
  return {};
}

namespace {

// The spots a structure sorts, in the order the figure draws them: allowed, then (where drawn)
// the absent ones, then those that may appear by double diffraction. `drawn` sorts and sizes
// them, the kinematic `annotation` tells their intensity and absence.
void add_structure_spots(std::vector<Readout_Spot>& out, const Diffraction_Result& result,
                         const Pattern_Annotation& annotation, const Pattern_Annotation& drawn,
                         const Dynamical_Spots* dynamical, bool extinct_drawn,
                         const std::optional<Reciprocal_Metric>& metric,
                         const Camera_Setting& camera) {
  // The arrays of `drawn` and the dynamical intensities are not part of this minimum, so they must
  // have at least as many rows.
  const std::size_t rows =
      std::min({result.indices_all.size(), result.diff_spot_all.size(), annotation.absence.size()});
  enum class Pass { allowed, absent, double_diffraction };
  // One sweep over the rows for each kind keeps the rows of a kind in their own order and gives
  // the list the drawing order on which spot_at relies for spots on top of each other.
  for (const Pass pass : {Pass::allowed, Pass::absent, Pass::double_diffraction}) {
    if (pass != Pass::allowed && !extinct_drawn) {
      break;
    }
    for (std::size_t row = 0; row < rows; ++row) {
      const Absence absence = drawn.absence[row];
      const bool double_diffraction = drawn.double_diffraction[row] != 0;
      // An allowed spot stays allowed even if its double diffraction flag is set; the flag only
      // divides the absent ones.
      const Pass of_row = absence == Absence::allowed ? Pass::allowed
                          : double_diffraction        ? Pass::double_diffraction
                                                      : Pass::absent;
      if (of_row != pass) {
        continue;
      }
      const Spot& spot = result.diff_spot_all[row];
      const Miller_Index g = miller_of(result.indices_all[row], result.hkl_order);
      Spot_Record record;
      record.geometry = metric ? read_spot(*metric, camera, g) : Spot_Readout{g};
      record.weight = spot.weight;
      // The record takes absence and intensity from the kinematic annotation, while the sweep and
      // the size follow `drawn`; with dynamical intensities the two can differ.
      record.absence = annotation.absence[row];
      record.intensity = annotation.intensity[row];
      record.double_diffraction = annotation.double_diffraction[row] != 0;
      if (dynamical) {
        record.dynamical =
            Spot_Record::Dynamical{dynamical->thickness_nm, dynamical->intensity[row]};
      }
      out.push_back({spot.x, spot.y,
                     spot_size_pt2(drawn_weight(spot.weight, absence, double_diffraction,
                                                drawn.intensity[row])),
                     record});
    }
  }
}

}  // namespace

Pattern_Readout pattern_readout(const Diffraction_Result& result, const Parameter_State& state,
                                const Figure& figure, double dots_per_inch,
                                const Pattern_Annotation* annotation,
                                const Dynamical_Spots* dynamical) {
  // A cell or voltage that yields no metric is no error here: the metric stays empty and the
  // readout falls back to the pointer's position.
  const Unit_Cell cell = cell_of(state);
  std::optional<Reciprocal_Metric> metric;
  // The metric as the pass snaps it at its wavelength, so the readout's d is the pattern's.
  if (Result<Reciprocal_Metric> computed =
          reciprocal_metric(cell, electron_wavelength(state.accvolt.value()))) {
    metric = *computed;
  }
  const Camera_Setting camera = camera_setting(state.accvolt.value(), state.cameraC.value());
  const Figure_Switches switches = switches_of(state);
  std::vector<Readout_Spot> spots;
  // A ring pattern draws no spot: the pointer's position, R and 1/d are its readout.
  const bool spots_drawn = result.failure.empty() && !switches.rings;
  // `dynamical` counts only together with an annotation; without it the annotation both sorts the
  // spots and describes them.
  if (spots_drawn && annotation) {
    add_structure_spots(spots, result, *annotation, dynamical ? dynamical->drawn : *annotation,
                        dynamical, draws_extinct(state, switches, true), metric, camera);
  } else if (spots_drawn) {
    add_spots(spots, result.diff_spot, result.indices, result.hkl_order, metric, camera,
              Absence::allowed);
    // The same test as in build_pattern_figure, so that no spot can be hit that the figure leaves
    // out. Without a structure only the centring of the lattice can extinguish a spot, hence the
    // fixed reason.
    if (draws_extinct(state, switches)) {
      add_spots(spots, result.diff_spot_ext, result.indices_ext, result.hkl_order, metric, camera,
                Absence::centring);
    }
  }
  // The layout and the radii must use the same dots per inch, or the hit areas and selection rings
  // would not fit the circles.
  return Pattern_Readout(std::move(spots), std::move(metric), camera,
                         figure_layout(figure, dots_per_inch), dots_per_inch,
                         switches.four_index ? Index_Notation::four : Index_Notation::three);
}

}  // namespace orlenta
