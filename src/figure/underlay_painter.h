// Painting the greys of a recorded pattern into the plot area of a figure.
#pragma once

#include "figure/figure_renderer.h"
#include "figure/figure_underlay.h"

class QPainter;

namespace orlenta {

// Paints the underlay's greys into the plot area, clipped to it, each pixel a square about its
// centre placed by the calibration. Nothing without an image or a view.
void paint_underlay(QPainter& painter, const Figure_Underlay& underlay,
                    const Figure_Layout& layout);

}  // namespace orlenta
