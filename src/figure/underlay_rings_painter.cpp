#include "figure/underlay_rings_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace orlenta {

namespace {

// Points along a ring: smooth at any size the plot shows.
constexpr int ring_points = 360;
constexpr double points_per_inch = 72.0;

}  // namespace

void paint_underlay_rings(QPainter& painter, const Figure_Underlay& underlay,
                          const Figure_Layout& layout, double dots_per_inch) {
  if (underlay.rings.radii_px.empty() || !layout.view || layout.plot_area.isEmpty()) {
    return;
  }
  QPainterPath rings;
  for (const double radius : underlay.rings.radii_px) {
    bool first = true;
    for (const Pixel_Point& p : fitted_ring_points(underlay.rings.ellipse, radius, ring_points)) {
      const Reciprocal_Point mm = underlay_position_mm(underlay, p);
      const QPointF at = layout.to_device(mm.x_nm_inv, mm.y_nm_inv);
      first ? rings.moveTo(at) : rings.lineTo(at);
      first = false;
    }
    rings.closeSubpath();
  }
  // The outline of the strokes, cut at the plot area: the same on every device, the SVG
  // writer's too, which drops clipping.
  QPainterPathStroker stroker;
  stroker.setWidth(fitted_ring_width_pt * dots_per_inch / points_per_inch);
  stroker.setJoinStyle(Qt::RoundJoin);
  QPainterPath area;
  area.addRect(layout.plot_area);
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(QRgb{fitted_ring_rgb}));
  painter.drawPath(stroker.createStroke(rings).intersected(area));
  painter.restore();
}

}  // namespace orlenta
