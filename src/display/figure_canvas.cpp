/*
 * Fixes a widget's size to its figure once, at construction, and repaints the whole figure through
 * paint_figure on each paint event.
 */
#include "display/figure_canvas.h"

#include <QPainter>
#include <cmath>
#include <utility>

#include "display/figure_renderer.h"

namespace orlenta {

Figure_Canvas::Figure_Canvas(Figure figure, double pixels_per_inch, QWidget* parent)
    : QWidget(parent), figure_(std::move(figure)), pixels_per_inch_(pixels_per_inch) {
  // Reads figure_, since the parameter has already been moved from.
  setFixedSize(static_cast<int>(std::lround(figure_.width_in * pixels_per_inch_)),
               static_cast<int>(std::lround(figure_.height_in * pixels_per_inch_)));
}

void Figure_Canvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint_figure(painter, figure_, pixels_per_inch_);
}

}  // namespace orlenta
