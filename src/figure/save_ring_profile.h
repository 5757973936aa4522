// The ring profile plot written to a file: PNG, SVG, PDF or its profile as CSV.
#pragma once

#include <QString>
#include <string>

#include "figure/figure_resolution.h"
#include "figure/ring_profile_plot.h"
#include "figure/save_plot.h"

namespace orlenta {

// The profile as CSV: a header "q_nm_inv,intensity,background", then a row a profile point, each
// number in the shortest form that reads back to the same double.
std::string ring_profile_csv(const Ring_Profile_Plot& plot);

// The plot as the writers and its window take it; it paints and reads `plot`, which must outlive
// it.
Saved_Plot saved_ring_profile(const Ring_Profile_Plot& plot);

// Writes the plot in the format of the path's extension: .png (at `dots_per_inch`), .svg, .pdf
// or .csv; the file is replaced only when complete.
Save_Outcome save_ring_profile(const Ring_Profile_Plot& plot, const QString& path,
                               double dots_per_inch = saved_dots_per_inch);

}  // namespace orlenta
