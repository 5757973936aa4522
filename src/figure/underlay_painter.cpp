#include "figure/underlay_painter.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>
#include <vector>

namespace orlenta {
namespace {

// The image drawn through `pixel_to_device`, clipped to `plot_area`.
void draw_clipped(QPainter& painter, const QImage& raster, const QTransform& pixel_to_device,
                  const QRectF& plot_area) {
  painter.save();
  painter.setClipRect(plot_area, Qt::IntersectClip);
  painter.setTransform(pixel_to_device, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Pixel centres lie at whole positions, so pixel (0, 0) covers -0.5..0.5.
  painter.drawImage(QPointF(-0.5, -0.5), raster);
  painter.restore();
}

}  // namespace

void paint_underlay(QPainter& painter, const Figure_Underlay& underlay,
                    const Figure_Layout& layout) {
  if (!underlay.image || underlay.image->width() <= 0 || !layout.view) {
    return;
  }
  const Pattern_Image& image = *underlay.image;
  const std::vector<std::uint8_t> greys = display_greys(image, underlay.mapping);
  const QImage raster(greys.data(), image.width(), image.height(), image.width(),
                      QImage::Format_Grayscale8);
  // The calibration is affine (a similarity, mirrored when flipped, and the lenses' distortion
  // taken out): three points fix it.
  const Reciprocal_Point origin = underlay_position_mm(underlay, {0, 0});
  const Reciprocal_Point along_x = underlay_position_mm(underlay, {1, 0});
  const Reciprocal_Point along_y = underlay_position_mm(underlay, {0, 1});
  const QTransform pixel_to_mm(
      along_x.x_nm_inv - origin.x_nm_inv, along_x.y_nm_inv - origin.y_nm_inv,
      along_y.x_nm_inv - origin.x_nm_inv, along_y.y_nm_inv - origin.y_nm_inv, origin.x_nm_inv,
      origin.y_nm_inv);
  const QPointF device_origin = layout.to_device(0, 0);
  const QTransform mm_to_device(layout.scale, 0, 0, -layout.scale, device_origin.x(),
                                device_origin.y());
  const QPaintEngine* engine = painter.paintEngine();
  if (engine == nullptr || engine->type() != QPaintEngine::SVG) {
    draw_clipped(painter, raster, pixel_to_mm * mm_to_device, layout.plot_area);
    return;
  }
  // The SVG writer drops clipping: the plot area's part is painted onto a raster of its own, one
  // pixel per device unit, and that is placed in the plot area.
  const QRect area = layout.plot_area.toAlignedRect();
  if (area.isEmpty()) {
    return;
  }
  QImage plot(area.size(), QImage::Format_ARGB32_Premultiplied);
  plot.fill(Qt::transparent);
  QPainter plot_painter(&plot);
  draw_clipped(plot_painter, raster,
               pixel_to_mm * mm_to_device * QTransform::fromTranslate(-area.left(), -area.top()),
               QRectF(QPointF(0, 0), area.size()));
  plot_painter.end();
  painter.drawImage(area.topLeft(), plot);
}

}  // namespace orlenta
