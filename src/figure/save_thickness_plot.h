// The I(t) plot written to a file: PNG, SVG, PDF or its values as CSV.
#pragma once

#include <QString>
#include <string>

#include "figure/figure_resolution.h"
#include "figure/save_plot.h"
#include "figure/thickness_plot.h"

namespace orlenta {

// The values as CSV: "thickness_nm" and a column a curve named by its label, a row a thickness.
std::string thickness_csv(const Thickness_Plot& plot);

// The plot as the writers and its window take it; it paints and reads `plot`, which must outlive
// it.
Saved_Plot saved_thickness_plot(const Thickness_Plot& plot);

// Writes the plot in the format of the path's extension: .png (at `dots_per_inch`), .svg, .pdf
// or .csv; the file is replaced only when complete.
Save_Outcome save_thickness_plot(const Thickness_Plot& plot, const QString& path,
                                 double dots_per_inch = saved_dots_per_inch);

}  // namespace orlenta
