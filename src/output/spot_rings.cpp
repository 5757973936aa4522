/*
 * Draws unfilled circles of a fixed pixel size on a widget laid over the canvas, taking the
 * centres afresh from the figure's layout at each paint.
 */
#include "output/spot_rings.h"

#include <QPainter>
#include <QPen>
#include <utility>

#include "figure/figure_renderer.h"

namespace orlenta {

namespace {

constexpr double ring_radius_px = 9.0;
constexpr double ring_width_px = 2.0;
constexpr const char* ring_colour = "#d62020";

}  // namespace

Spot_Rings::Spot_Rings(const Figure& figure, double pixels_per_inch, std::vector<Spot> centres,
                       QWidget* canvas)
    : QWidget(canvas),
      figure_(figure),
      pixels_per_inch_(pixels_per_inch),
      centres_(std::move(centres)) {
  setObjectName("spot_rings");
  // Pointer events fall through to the canvas below, and the unfilled background leaves the canvas
  // visible between the rings.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  resize(canvas->size());
  show();
  raise();
}

std::vector<QPointF> Spot_Rings::pixel_centres() const {
  const Figure_Layout layout = figure_layout(figure_, pixels_per_inch_);
  std::vector<QPointF> out;
  // Without a view there is no mapping from data to pixels, so paintEvent gets no centres and
  // draws nothing.
  if (!layout.view) {
    return out;
  }
  for (const Spot& spot : centres_) {
    out.push_back(layout.to_device(spot.x, spot.y));
  }
  return out;
}

void Spot_Rings::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(ring_colour), ring_width_px));
  painter.setBrush(Qt::NoBrush);
  for (const QPointF& centre : pixel_centres()) {
    painter.drawEllipse(centre, ring_radius_px, ring_radius_px);
  }
}

}  // namespace orlenta
