// Painting the rings fitted to a recorded pattern over it, in the plot area of a figure.
#pragma once

#include "figure/figure_renderer.h"
#include "figure/figure_underlay.h"

class QPainter;

namespace orlenta {

// The colour and line width (points) of the fitted rings: clear of the greys under them and of
// the red rings of clicked spots.
inline constexpr unsigned fitted_ring_rgb = 0x00a0ff;
inline constexpr double fitted_ring_width_pt = 1.0;

// Paints the underlay's fitted rings, each where the calibration lays its image pixels, cut at
// the plot area. Nothing without rings or a view.
void paint_underlay_rings(QPainter& painter, const Figure_Underlay& underlay,
                          const Figure_Layout& layout, double dots_per_inch);

}  // namespace orlenta
