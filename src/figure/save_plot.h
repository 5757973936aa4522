// A plot of a fixed size written to a file: PNG, SVG, PDF or its values as CSV.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "figure/figure_resolution.h"
#include "figure/save_figure.h"

class QPainter;

namespace orlenta {

// A plot the writers take: its size in inches, its painter routine at a resolution (top-left
// corner at the painter's origin), its title and its values as CSV text.
struct Saved_Plot {
  double width_in = 0.0;
  double height_in = 0.0;
  std::function<void(QPainter&, double dots_per_inch)> paint;
  QString title;
  std::function<std::string()> csv;
};

// Writes the plot in the format of the path's extension: .png (at `dots_per_inch`), .svg, .pdf
// or .csv; the file is replaced only when complete.
Save_Outcome save_plot(const Saved_Plot& plot, const QString& path,
                       double dots_per_inch = saved_dots_per_inch);

}  // namespace orlenta
