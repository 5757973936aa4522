// Readout of a figure on the canvas: the spot under the pointer and two spots measured.
#pragma once

#include <QPointF>
#include <optional>
#include <string>
#include <vector>

#include "crystal/reciprocal_metric.h"
#include "figure/figure.h"
#include "figure/figure_renderer.h"
#include "figure/spot_readout_text.h"
#include "indexing/measured_spots.h"
#include "indexing/spot_geometry.h"
#include "physics/diffraction_result.h"
#include "session/parameter_state.h"
#include "structure/pattern_annotation.h"

namespace orlenta {

// A spot as the figure draws it, with what the readout tells of it.
struct Readout_Spot {
  double x = 0.0;         // mm on the screen
  double y = 0.0;         // mm
  double size_pt2 = 0.0;  // marker measure, as the figure's circle
  Spot_Record record;
};

// A selection ring on the canvas, device units of the canvas (pixels).
struct Selection_Ring {
  QPointF centre;
  double radius = 0.0;
  friend bool operator==(const Selection_Ring&, const Selection_Ring&) = default;
};

// The readout and the two-spot measurement of one figure on a canvas: which spot lies under the
// pointer, which spots are selected, and the text of the readout line. Positions are device
// units of the canvas, mapped to mm by the renderer's layout of the figure.
class Pattern_Readout {
 public:
  // A readout of nothing: no spot, no view.
  Pattern_Readout() = default;
  // No metric (a cell that forms none) leaves only the pointer's position to read.
  Pattern_Readout(std::vector<Readout_Spot> spots, std::optional<Reciprocal_Metric> metric,
                  Camera_Setting camera, Figure_Layout layout, double dots_per_inch,
                  Index_Notation notation);

  // The pointer moved to `device`; `leave` when it left the canvas.
  void hover(QPointF device);
  void leave();
  // A click at `device`: on a spot it selects that spot as the first or the second of a pair
  // (a third starts a new pair); elsewhere it clears the selection.
  void click(QPointF device);
  void clear();
  // Selects the spots of the indices that `before` had selected, in its order: the same
  // selection in a figure drawn anew.
  void keep_selection(const Pattern_Readout& before);

  // The spot drawn under `device`, within a few pixels of its circle: the nearest, and of
  // spots equally near the one drawn last (on top).
  std::optional<std::size_t> spot_at(QPointF device) const;

  // In drawing order; spot_at names one by its place here.
  const std::vector<Readout_Spot>& spots() const { return spots_; }
  const std::vector<std::size_t>& selected() const { return selected_; }
  // Where the selected spots are drawn, mm relative to the direct beam.
  std::vector<Screen_Position> selected_positions() const;
  std::vector<Selection_Ring> rings() const;
  // Two selected spots measure each other; otherwise the spot under the pointer, else the
  // pointer's position inside the plot area, else the one selected spot, else nothing.
  std::string text() const;

 private:
  double radius_of(const Readout_Spot& spot) const;

  std::vector<Readout_Spot> spots_;
  std::optional<Reciprocal_Metric> metric_;
  Camera_Setting camera_;
  Figure_Layout layout_;
  double dots_per_inch_ = 0.0;
  Index_Notation notation_ = Index_Notation::three;
  std::optional<QPointF> pointer_;
  std::vector<std::size_t> selected_;
};

// The spots of a pass drawn by their dynamical intensities at one thickness.
struct Dynamical_Spots {
  Pattern_Annotation drawn;  // the kinematic annotation with the dynamical intensities
  // Row-aligned with Diffraction_Result::indices_all: the fraction of the incident beam, nothing
  // for a spot outside the beams.
  std::vector<std::optional<double>> intensity;
  double thickness_nm = 0.0;
};

// The readout of the figure of a pass shown at `dots_per_inch`: the allowed spots and, where the
// figure draws them, the extinct ones, in drawing order; the cell's metric and the camera of the
// state; four indices where the switches ask for them. With the `annotation` of a crystal
// structure the spots are those the structure sorts, each with its intensity and absence; with
// `dynamical` too they are drawn and ordered as it sorts them, each with both intensities. A
// ring pattern (the state's rings switch) has no spot to read, only the pointer's position.
Pattern_Readout pattern_readout(const Diffraction_Result& result, const Parameter_State& state,
                                const Figure& figure, double dots_per_inch,
                                const Pattern_Annotation* annotation = nullptr,
                                const Dynamical_Spots* dynamical = nullptr);

}  // namespace orlenta
