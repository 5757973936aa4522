#pragma once

#include <QRectF>

#include "figure.h"

class QPainter;

namespace orlenta {

// Paints the whole figure (width_in x height_in inches) with its top-left corner at the
// painter's origin, at `dots_per_inch` device units per inch. Sizes in points scale with the
// resolution (1 point = 1/72 inch), so every resolution gives the same picture.
void paint_figure(QPainter& painter, const Figure& figure, double dots_per_inch);

// The tight box, in device units at `dots_per_inch`, around everything paint_figure draws:
// plot area, tick numbers and labels (also those hanging below the plot area).
QRectF drawn_bounds(const Figure& figure, double dots_per_inch);

}  // namespace orlenta
