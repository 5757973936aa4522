/*
 * Turns a stereogram into a labelled figure, paints it, finds the pole at a point and saves the
 * picture. Painting and picking share stereogram_layout and to_device, so a pointer position is
 * tested against the places where the dots are drawn, provided both get the same resolution.
 * Labels sit in vectors parallel to the picture's poles and bands and are matched by index.
 * Painting runs from back to front, so the order of its steps decides what covers what.
 */
#include "figure/stereogram_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "crystal/four_index.h"
#include "figure/figure_renderer.h"
#include "figure/math_text.h"
#include "figure/pattern_figure.h"

namespace orlenta {
namespace {

constexpr double points_per_inch = 72.0;
// Room around the primitive circle for the labels that hang over it, inches.
constexpr double margin_in = 0.3;

// Points.
constexpr double frame_width_pt = 0.8;
constexpr double net_width_pt = 0.3;
constexpr double band_width_pt = 0.6;
constexpr double pole_diameter_pt = 3.5;
constexpr double centre_ring_pt = 7.0;
constexpr double highlight_ring_pt = 8.0;
constexpr double pole_label_pt = 5.5;
constexpr double band_label_pt = 6.0;
constexpr double message_pt = 11.0;
constexpr double pick_distance_pt = 5.0;

constexpr double reach_grey = 0.88;
constexpr double net_grey = 0.78;
constexpr double beyond_grey = 0.6;
// Band edges from this grey (the weakest) to black (the strongest).
constexpr double weakest_band_grey = 0.6;

QColor grey(double level) {
  return QColor::fromRgbF(static_cast<float>(level), static_cast<float>(level),
                          static_cast<float>(level));
}

QPainterPath path_of(const Stereogram_Layout& layout, const Plane_Path& points) {
  QPainterPath path;
  // The first point starts the path and the others extend it. No points give an empty path, and
  // the path is not closed here.
  for (std::size_t i = 0; i < points.size(); ++i) {
    const QPointF p = layout.to_device(points[i]);
    if (i == 0) {
      path.moveTo(p);
    } else {
      path.lineTo(p);
    }
  }
  return path;
}

std::string index_text(std::initializer_list<int> indices, const char* open, const char* close) {
  std::string text = std::string("$") + open;
  // Empty before the first index and a markup space afterwards, so three indices get two gaps and
  // none leads or trails.
  const char* gap = "";
  for (const int index : indices) {
    text += gap + hkl_str(index);
    gap = "\\ ";
  }
  return text + close + "$";
}

void draw_label(QPainter& painter, const std::string& source, double size_pt, double to_device,
                QPointF anchor) {
  const QFont font = figure_font(size_pt, to_device);
  painter.setFont(font);
  draw_math_text(painter, layout_math_text(source, font), anchor);
}

}  // namespace

Stereogram_Figure stereogram_figure(Stereogram picture, bool four_index) {
  Stereogram_Figure figure;
  for (const Stereogram_Pole& pole : picture.poles) {
    const Zone_Axis& z = pole.zone;
    // The qualified name is needed because the parameter four_index hides the function of the same
    // name.
    const Four_Index_Direction d = orlenta::four_index(z);
    figure.pole_labels.push_back(four_index ? index_text({d.u, d.v, d.t, d.w}, "[", "]")
                                            : index_text({z.u, z.v, z.w}, "[", "]"));
  }
  for (const Stereogram_Band& band : picture.bands) {
    const Miller_Index& g = band.reflection.reflection;
    const Miller_Bravais_Index m = orlenta::four_index(g);
    figure.band_labels.push_back(four_index ? index_text({m.h, m.k, m.i, m.l}, "(", ")")
                                            : index_text({g.h, g.k, g.l}, "(", ")"));
  }
  // Moved only after both loops, which still read the poles and bands; the labels keep their
  // order.
  figure.picture = std::move(picture);
  return figure;
}

QPointF Stereogram_Layout::to_device(const Plane_Point& p) const {
  // y up on the screen, as on the pattern.
  return {centre.x() + radius * p.x, centre.y() - radius * p.y};
}

Stereogram_Layout stereogram_layout(const Stereogram_Figure& figure, double dots_per_inch) {
  const double side = figure.side_in * dots_per_inch;
  // A side under twice the margin, 0.6 inch, would make the radius negative; it becomes zero
  // instead.
  return {QPointF(side / 2, side / 2), std::max(0.0, side / 2 - margin_in * dots_per_inch)};
}

std::optional<std::size_t> pole_at(const Stereogram_Figure& figure, double dots_per_inch,
                                   QPointF device) {
  const Stereogram_Layout layout = stereogram_layout(figure, dots_per_inch);
  // The reach is set in points, so it covers the same distance on paper at each resolution: 5
  // device units at 72 dots per inch, 10 at 144.
  const double reach = pick_distance_pt * dots_per_inch / points_per_inch;
  std::optional<std::size_t> nearest;
  double best = reach;
  for (std::size_t i = 0; i < figure.picture.poles.size(); ++i) {
    const QPointF d = layout.to_device(figure.picture.poles[i].at) - device;
    const double distance = std::hypot(d.x(), d.y());
    // Since best starts at the reach, a pole farther away is never taken. Equal distances go to
    // the later pole, which is also the one painted on top.
    if (distance <= best) {
      best = distance;
      nearest = i;
    }
  }
  return nearest;
}

void paint_stereogram(QPainter& painter, const Stereogram_Figure& figure, double dots_per_inch) {
  const double to_device = dots_per_inch / points_per_inch;
  const Stereogram_Layout layout = stereogram_layout(figure, dots_per_inch);
  const Stereogram& picture = figure.picture;
  // Paired with the restore at the end, so the caller's pen, brush, font, clip and render hints
  // come back unchanged.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const double side = figure.side_in * dots_per_inch;
  painter.fillRect(QRectF(0, 0, side, side), Qt::white);

  QPainterPath primitive;
  primitive.addEllipse(layout.centre, layout.radius, layout.radius);
  // The shading, net and bands that follow are cut off at the circle, whatever their paths do
  // beyond it.
  painter.setClipPath(primitive);
  // Fewer than three points enclose no area to fill.
  if (picture.reachable.size() > 2) {
    painter.fillPath(path_of(layout, picture.reachable), grey(reach_grey));
  }
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(grey(net_grey), net_width_pt * to_device));
  for (const Plane_Path& line : picture.net) {
    painter.drawPath(path_of(layout, line));
  }
  // Strengths count relative to the strongest band in this picture, so the line shades cannot be
  // compared between pictures.
  double strongest = 0;
  for (const Stereogram_Band& band : picture.bands) {
    strongest = std::max(strongest, band.reflection.strength);
  }
  for (const Stereogram_Band& band : picture.bands) {
    // With no positive strength to divide by, every band counts as strongest and is drawn black.
    // Otherwise half the top strength gives 0.6 * (1 - 0.5) = 0.3 grey.
    const double share = strongest > 0 ? band.reflection.strength / strongest : 1.0;
    const QColor colour = grey(weakest_band_grey * (1 - std::clamp(share, 0.0, 1.0)));
    painter.setPen(QPen(colour, band_width_pt * to_device));
    painter.drawPath(path_of(layout, band.edge_plus));
    painter.drawPath(path_of(layout, band.edge_minus));
    painter.setPen(QPen(colour, net_width_pt * to_device, Qt::DotLine));
    painter.drawPath(path_of(layout, band.trace));
  }
  // Clipping ends before the outline is drawn; otherwise the outer half of its stroke, the axis
  // ticks and the alpha label would be cut away.
  painter.setClipping(false);

  painter.setPen(QPen(Qt::black, frame_width_pt * to_device));
  painter.drawEllipse(layout.centre, layout.radius, layout.radius);
  // The alpha axis: a tick outside the primitive circle at each end, named at the positive one.
  // An empty picture has none.
  const QPointF axis = layout.to_device(picture.alpha_axis) - layout.centre;
  if (layout.radius > 0 && QPointF::dotProduct(axis, axis) > 0) {
    // A length of 0.06 inch as a fraction of the radius, so for an axis point on the circle the
    // tick has that length. The label then sits 2.5 ticks out, 0.15 inch, within the 0.3 inch
    // margin. The radius test above keeps this division from meeting zero.
    const double tick = 0.06 * dots_per_inch / layout.radius;
    for (const double end : {1.0, -1.0}) {
      const QPointF inner = layout.centre + end * axis;
      painter.drawLine(inner, inner + end * axis * tick);
    }
    draw_label(painter, "\u03b1", band_label_pt, to_device,
               layout.centre + axis * (1 + 2.5 * tick));
  }

  // Both lengths bound the loop, so a figure with missing labels still shows its bands.
  for (std::size_t i = 0; i < picture.bands.size() && i < figure.band_labels.size(); ++i) {
    const Plane_Path& trace = picture.bands[i].trace;
    if (trace.empty()) {
      continue;
    }
    // At the trace's end nearer the top of the picture, just inside the circle.
    const Plane_Point end = trace.front().y > trace.back().y ? trace.front() : trace.back();
    painter.setPen(grey(weakest_band_grey / 2));
    // The factor pulls the label towards the centre: a trace end 158.4 units out gets its label
    // about 147.3 units out.
    draw_label(painter, figure.band_labels[i], band_label_pt, to_device,
               layout.centre + (layout.to_device(end) - layout.centre) * 0.93);
  }

  const double pole_radius = pole_diameter_pt * to_device / 2;
  for (std::size_t i = 0; i < picture.poles.size(); ++i) {
    const Stereogram_Pole& pole = picture.poles[i];
    const QPointF at = layout.to_device(pole.at);
    const QColor colour = pole.reachable ? QColor(Qt::black) : grey(beyond_grey);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(at, pole_radius, pole_radius);
    painter.setBrush(Qt::NoBrush);
    // The first pole alone gets a permanent ring, so the order of the poles in the picture
    // matters.
    if (i == 0) {
      painter.setPen(QPen(Qt::black, frame_width_pt * to_device));
      painter.drawEllipse(at, centre_ring_pt * to_device / 2, centre_ring_pt * to_device / 2);
    }
    if (i < figure.pole_labels.size()) {
      painter.setPen(colour);
      // Device y grows downwards, so the anchor is one point below the lower edge of the dot.
      draw_label(painter, figure.pole_labels[i], pole_label_pt, to_device,
                 at + QPointF(0, pole_radius + to_device));
    }
  }
  // The index is kept apart from the picture and may not fit a new one; a pole number out of range
  // draws no ring. Its 8 point ring lies just outside the 7 point ring of the first pole.
  if (figure.highlighted && *figure.highlighted < picture.poles.size()) {
    painter.setPen(QPen(Qt::black, frame_width_pt * to_device));
    const double r = highlight_ring_pt * to_device / 2;
    painter.drawEllipse(layout.to_device(picture.poles[*figure.highlighted].at), r, r);
  }
  if (!figure.message.empty()) {
    const QFont font = figure_font(message_pt, to_device);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(layout.centre.x() - layout.radius, layout.centre.y() - layout.radius,
                            2 * layout.radius, 2 * layout.radius),
                     Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(figure.message));
  }
  painter.restore();
}

Save_Outcome save_stereogram(const Stereogram_Figure& figure, const QString& path,
                             double dots_per_inch) {
  Saved_Picture picture;
  // The area needs whole units, so the side is rounded: 5 inches at 100.5 dots per inch is 502.5
  // and becomes 503. Painting itself uses the unrounded side.
  const int side = static_cast<int>(std::lround(figure.side_in * dots_per_inch));
  picture.area = QRect(0, 0, side, side);
  picture.paint = [&figure, dots_per_inch](QPainter& painter) {
    paint_stereogram(painter, figure, dots_per_inch);
  };
  picture.notes = figure.notes;
  picture.title = QStringLiteral("Stereogram around the beam");
  return save_picture(picture, path, dots_per_inch);
}

}  // namespace orlenta
