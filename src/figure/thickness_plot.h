// The I(t) plot: beam intensities against thickness, painted for the screen and the files.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <cstddef>
#include <string>
#include <vector>

#include "dynamical/thickness_curves.h"

class QPainter;

namespace orlenta {

// The curves with their legend texts, "(h k l)", and the plot's title.
struct Thickness_Plot {
  Thickness_Curves curves;
  std::vector<std::string> labels;  // one a curve
  std::string title;
};

// The plot's size, inches; the screen shows it at screen_pixels_per_inch.
inline constexpr double thickness_plot_width_in = 6.0;
inline constexpr double thickness_plot_height_in = 4.0;

// Where the plot puts its values at a resolution, device units of paint_thickness_plot.
struct Thickness_Plot_Layout {
  QRectF area;  // the plot area; the frame runs along its edges
  double max_thickness_nm = 1.0;
  double max_intensity = 1.0;  // the top of the intensity axis, a little above the largest value

  QPointF at(double thickness_nm, double intensity) const;
};

Thickness_Plot_Layout thickness_plot_layout(const Thickness_Plot& plot, double dots_per_inch);

// The colour of the curve at `index`: distinct hues, taken in turn.
QColor thickness_curve_colour(std::size_t index);

// Paints the plot (axes with ticks, one line a curve, the legend) with its top-left corner at
// the painter's origin, at `dots_per_inch` device units per inch; sizes in points scale with
// the resolution, so every resolution gives the same picture.
void paint_thickness_plot(QPainter& painter, const Thickness_Plot& plot, double dots_per_inch);

}  // namespace orlenta
