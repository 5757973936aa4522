#pragma once
// The I(t) plot: beam intensities against thickness, painted for the screen and the files.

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

// Paints the plot (axes with ticks, one line a curve, the legend) with its top-left corner at
// the painter's origin, at `dots_per_inch` device units per inch; sizes in points scale with
// the resolution, so every resolution gives the same picture.
void paint_thickness_plot(QPainter& painter, const Thickness_Plot& plot, double dots_per_inch);

}  // namespace orlenta
