// Painting of a figure with Qt at any resolution, and where its plot area lies.
#pragma once

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <optional>

#include "figure/figure.h"

class QPainter;

namespace orlenta {

// Where the plot of a figure lies at a resolution, in the device units of paint_figure.
struct Figure_Layout {
  QRectF plot_area;                // the square plot area; the frame runs along its edges
  std::optional<Axis_Range> view;  // interval shown on both axes, mm; nothing for an empty plot
  double scale = 0.0;              // device units per mm, equal on both axes

  // Device position of a point given in mm; meaningful only with a view.
  QPointF to_device(double x, double y) const;
  // The point in mm (x, y) at a device position: the inverse of to_device; meaningful only with
  // a view.
  QPointF to_data(QPointF device) const;
};

// The plot area and the interval shown. A range of zero width is widened to a square around
// its value, 1 mm each way at least and twice as far as any element lies from it (so that the
// label of a lone spot shows inside); a figure without a range, or with one that is not finite,
// has no view.
Figure_Layout figure_layout(const Figure& figure, double dots_per_inch);

// The radius in device units of a circle of marker measure `size_pt2` (the square of its diameter
// in points) at `dots_per_inch`.
double circle_radius(double size_pt2, double dots_per_inch);

// The figures' typeface at `size_pt` points, `points_to_device` device units a point, sized in
// whole device units.
QFont figure_font(double size_pt, double points_to_device);

// Paints the whole figure (width_in x height_in inches) with its top-left corner at the
// painter's origin, at `dots_per_inch` device units per inch. Sizes in points scale with the
// resolution (1 point = 1/72 inch), so every resolution gives the same picture. Labels that
// lie wholly off the painter's device are skipped; drawn_bounds still counts them.
void paint_figure(QPainter& painter, const Figure& figure, double dots_per_inch);

// The tight box, in device units at `dots_per_inch`, around everything paint_figure draws:
// plot area, tick numbers and labels (also those hanging below the plot area).
QRectF drawn_bounds(const Figure& figure, double dots_per_inch);

}  // namespace orlenta
