#include "figure/figure_renderer.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "figure/axis_ticks.h"
#include "figure/math_text.h"
#include "figure/underlay_painter.h"
#include "figure/underlay_rings_painter.h"

namespace orlenta {

namespace {

// Room around the plot area inside the figure, inches: tick numbers on the left, tick numbers
// and the labels that hang below the lowest spots at the bottom.
constexpr double margin_left_in = 0.85;
constexpr double margin_top_in = 0.40;
constexpr double margin_right_in = 0.45;
constexpr double margin_bottom_in = 0.90;

// Furniture, points.
constexpr double frame_width_pt = 0.8;
constexpr double tick_length_pt = 3.5;
constexpr double tick_pad_pt = 3.5;
constexpr double tick_number_pt = 10.0;
constexpr double grid_width_pt = 0.5;
constexpr double message_pt = 12.0;
constexpr double grid_grey = 0.85;

// Least half width of the view around a range of zero width, mm.
constexpr double zero_width_half_mm = 1.0;

QColor grey_colour(double grey) {
  const double level = std::isfinite(grey) ? std::clamp(grey, 0.0, 1.0) : 0.0;
  return QColor::fromRgbF(static_cast<float>(level), static_cast<float>(level),
                          static_cast<float>(level));
}

// A line position on the pixel grid, so that thin lines stay sharp on raster devices: the
// middle of a pixel for an odd whole width, a pixel edge for an even one.
double snap(double position, double line_width) {
  return std::lround(line_width) % 2 == 1 ? std::floor(position) + 0.5 : std::round(position);
}

struct Placed_Circle {
  QPointF centre;
  double radius = 0.0;
  QColor colour;
  bool crosses_border = false;
  double ring_width = 0.0;  // 0: a filled disc
};

struct Placed_Text {
  Math_Text_Layout layout;
  QPointF anchor;
  QColor colour;
  int font_size = 0;  // pixel size, the key into Scene::label_fonts
};

struct Placed_Number {
  QString text;
  QPointF origin;
  QRectF box;
};

// Everything paint_figure draws, placed in device units.
struct Scene {
  bool drawable = false;
  Figure_Layout layout;
  QRectF figure_area;
  QRectF frame;  // the frame's centre line
  double frame_width = 0.0;
  double tick_length = 0.0;
  double grid_width = 0.0;
  std::vector<double> tick_x;  // device positions of the ticks along the bottom edge
  std::vector<double> tick_y;  // along the left edge
  QFont tick_font;
  std::vector<Placed_Number> numbers;
  std::vector<Placed_Circle> circles;
  std::map<int, QFont> label_fonts;
  std::vector<Placed_Text> texts;
  QFont message_font;
  QString message;
  QRectF message_box;
};

// The farthest that an element lies from `centre` along either axis, mm.
double reach_of_elements(const Figure& figure, double centre) {
  double reach = 0.0;
  for (const Figure_Element& element : figure.elements) {
    std::visit(
        [&](const auto& e) {
          const double d = std::max(std::fabs(e.x - centre), std::fabs(e.y - centre));
          if (std::isfinite(d)) {
            reach = std::max(reach, d);
          }
        },
        element);
  }
  return reach;
}

std::optional<Axis_Range> view_of(const Figure& figure, double side) {
  const std::optional<Axis_Range>& range = figure.range;
  if (!range || !(side > 0.0)) {
    return std::nullopt;
  }
  double lo = std::min(range->lo, range->hi);
  double hi = std::max(range->lo, range->hi);
  if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(hi - lo)) {
    return std::nullopt;
  }
  if (!std::isfinite(side / (hi - lo))) {
    // Only one spot: a square around it, with room for its label below it.
    const double centre = lo / 2.0 + hi / 2.0;
    const double half = std::max(
        {zero_width_half_mm, std::fabs(centre) * 0.05, 2.0 * reach_of_elements(figure, centre)});
    lo = centre - half;
    hi = centre + half;
  }
  return Axis_Range{lo, hi};
}

void place_elements(const Figure& figure, double dots_per_inch, Scene& scene) {
  const double points_to_device = dots_per_inch / 72.0;
  const Figure_Layout& layout = scene.layout;
  const QRectF& plot = layout.plot_area;
  for (const Figure_Element& element : figure.elements) {
    if (const auto* circle = std::get_if<Figure_Circle>(&element)) {
      if (!std::isfinite(circle->x) || !std::isfinite(circle->y) ||
          !std::isfinite(circle->size_pt2) || !(circle->size_pt2 > 0.0)) {
        continue;
      }
      const QPointF centre = layout.to_device(circle->x, circle->y);
      const double radius = circle_radius(circle->size_pt2, dots_per_inch);
      const QRectF box(centre.x() - radius, centre.y() - radius, 2.0 * radius, 2.0 * radius);
      if (!std::isfinite(radius) || !box.intersects(plot)) {
        continue;
      }
      const double ring_width =
          circle->filled ? 0.0 : std::min(radius, ring_width_pt * points_to_device);
      scene.circles.push_back(
          {centre, radius, grey_colour(circle->grey), !plot.contains(box), ring_width});
    } else if (const auto* text = std::get_if<Figure_Text>(&element)) {
      if (!std::isfinite(text->x) || !std::isfinite(text->y) || !std::isfinite(text->size_pt) ||
          !(text->size_pt > 0.0)) {
        continue;
      }
      // Labels are not cut at the plot area and are kept however far below it they hang (a
      // thin cell along the beam makes the offset many times the view): the tight box, and
      // with it a saved picture, grows to hold them.
      QPointF anchor = layout.to_device(text->x, text->y);
      if (!std::isfinite(anchor.x()) || !std::isfinite(anchor.y())) {
        continue;
      }
      const QFont font = figure_font(text->size_pt, points_to_device);
      const int size = font.pixelSize();
      const QFont& used = scene.label_fonts.try_emplace(size, font).first->second;
      Math_Text_Layout laid_out = layout_math_text(text->source, used);
      if (laid_out.pieces.empty()) {
        continue;
      }
      if (laid_out.whole_pixel_bars) {
        anchor.setY(std::round(anchor.y()));
      }
      scene.texts.push_back({std::move(laid_out), anchor, grey_colour(text->grey), size});
    }
  }
}

// Distances at which a tick number and a label would overlap: the open interval (lo, hi) of
// the number's distance from its edge of the plot area, device units.
struct Blocked {
  double lo = 0.0;
  double hi = 0.0;
};

// The least distance from `normal` on that lies in none of the blocked intervals.
double clear_distance(double normal, std::vector<Blocked> blocked) {
  std::sort(blocked.begin(), blocked.end(),
            [](const Blocked& p, const Blocked& q) { return p.lo < q.lo; });
  double distance = normal;
  for (const Blocked& b : blocked) {
    if (b.lo >= distance) {
      break;
    }
    distance = std::max(distance, b.hi);
  }
  return distance;
}

void place_ticks(double points_to_device, Scene& scene) {
  const Figure_Layout& layout = scene.layout;
  const QRectF& plot = layout.plot_area;
  const Axis_Ticks ticks = nice_ticks(layout.view->lo, layout.view->hi);
  const double pad = tick_pad_pt * points_to_device;
  const double normal = scene.tick_length + pad;
  const double digit_top = measure_text(scene.tick_font, QStringLiteral("0123456789")).ink.top();

  struct Number_Shape {
    QString text;
    double advance = 0.0;
    QRectF ink;      // relative to the baseline origin
    double x = 0.0;  // device position of the tick along the bottom edge
    double y = 0.0;  // along the left edge
  };
  std::vector<Number_Shape> shapes;
  for (const double value : ticks.values) {
    const QString text = QString::fromStdString(tick_text(value, ticks.decimals));
    const Text_Extent extent = measure_text(scene.tick_font, text);
    const double x = std::clamp(layout.to_device(value, 0.0).x(), plot.left(), plot.right());
    const double y = std::clamp(layout.to_device(0.0, value).y(), plot.top(), plot.bottom());
    shapes.push_back({text, extent.advance, extent.ink, x, y});
    scene.tick_x.push_back(snap(x, scene.frame_width));
    scene.tick_y.push_back(snap(y, scene.frame_width));
  }

  // The numbers sit beside the axis. Labels of the outermost spots may hang across the edges:
  // a row of numbers steps out past the labels it would run into, but only as far as the
  // figure's margin holds it; past that it stays at the axis, since numbers that overlap a
  // stray label still read better than numbers lost off the figure.
  std::vector<Blocked> below;
  std::vector<Blocked> left;
  double deepest = 0.0;  // how far the lowest ink of a number lies below the top of its digits
  double widest = 0.0;   // how far the ink of a number reaches left of its end at the axis
  for (const Number_Shape& n : shapes) {
    const double top = n.ink.top() - digit_top;
    const double bottom = n.ink.bottom() - digit_top;
    const double ink_left = n.x - n.advance / 2.0 + n.ink.left();
    const double ink_right = n.x - n.advance / 2.0 + n.ink.right();
    // Ink edges of a number of the left column relative to its end, which faces the axis.
    const double left_of_end = n.ink.left() - n.advance;
    const double right_of_end = n.ink.right() - n.advance;
    const double ink_top = n.y - digit_top / 2.0 + n.ink.top();
    const double ink_bottom = n.y - digit_top / 2.0 + n.ink.bottom();
    deepest = std::max(deepest, bottom);
    widest = std::max(widest, -left_of_end);
    for (const Placed_Text& text : scene.texts) {
      const QRectF box = text.layout.bounds.translated(text.anchor);
      if (box.left() < ink_right + pad && box.right() > ink_left - pad) {
        below.push_back(
            {box.top() - pad - plot.bottom() - bottom, box.bottom() + pad - plot.bottom() - top});
      }
      if (box.top() < ink_bottom + pad && box.bottom() > ink_top - pad) {
        left.push_back({plot.left() + left_of_end - pad - box.right(),
                        plot.left() + right_of_end + pad - box.left()});
      }
    }
  }
  double below_gap = clear_distance(normal, std::move(below));
  if (plot.bottom() + below_gap + deepest > scene.figure_area.bottom()) {
    below_gap = normal;
  }
  double left_gap = clear_distance(normal, std::move(left));
  if (plot.left() - left_gap - widest < scene.figure_area.left()) {
    left_gap = normal;
  }

  for (const Number_Shape& n : shapes) {
    const QPointF under(n.x - n.advance / 2.0, plot.bottom() + below_gap - digit_top);
    scene.numbers.push_back({n.text, under, n.ink.translated(under)});
    const QPointF beside(plot.left() - left_gap - n.advance, n.y - digit_top / 2.0);
    scene.numbers.push_back({n.text, beside, n.ink.translated(beside)});
  }
}

Scene build_scene(const Figure& figure, double dots_per_inch) {
  Scene scene;
  if (!std::isfinite(dots_per_inch) || !(dots_per_inch > 0.0) || !std::isfinite(figure.width_in) ||
      !(figure.width_in > 0.0) || !std::isfinite(figure.height_in) || !(figure.height_in > 0.0)) {
    return scene;
  }
  scene.drawable = true;
  const double points_to_device = dots_per_inch / 72.0;
  scene.figure_area =
      QRectF(0.0, 0.0, figure.width_in * dots_per_inch, figure.height_in * dots_per_inch);
  scene.layout = figure_layout(figure, dots_per_inch);
  scene.frame_width = frame_width_pt * points_to_device;
  scene.tick_length = tick_length_pt * points_to_device;
  scene.grid_width = grid_width_pt * points_to_device;
  const QRectF& plot = scene.layout.plot_area;
  if (!plot.isEmpty()) {
    const double w = scene.frame_width;
    scene.frame = QRectF(QPointF(snap(plot.left(), w), snap(plot.top(), w)),
                         QPointF(snap(plot.right(), w), snap(plot.bottom(), w)));
  }
  scene.tick_font = figure_font(tick_number_pt, points_to_device);

  if (scene.layout.view) {
    place_elements(figure, dots_per_inch, scene);
    place_ticks(points_to_device, scene);
  } else if (!plot.isEmpty()) {
    scene.message = QString::fromStdString(figure.message);
    scene.message_font = figure_font(message_pt, points_to_device);
    const double inset = 0.1 * dots_per_inch;
    scene.message_box = plot.adjusted(inset, inset, -inset, -inset);
  }
  return scene;
}

void paint_circles(QPainter& painter, const Scene& scene) {
  painter.setPen(Qt::NoPen);
  QPainterPath plot_path;
  plot_path.addRect(scene.layout.plot_area);
  for (const Placed_Circle& circle : scene.circles) {
    painter.setBrush(circle.colour);
    if (circle.ring_width > 0.0) {
      // A ring is the area between two circles, filled like a disc, so that every paint device
      // draws it alike and it is cut at the border the same way.
      QPainterPath ring;
      ring.setFillRule(Qt::OddEvenFill);
      ring.addEllipse(circle.centre, circle.radius, circle.radius);
      const double inner = circle.radius - circle.ring_width;
      ring.addEllipse(circle.centre, inner, inner);
      painter.drawPath(circle.crosses_border ? ring.intersected(plot_path) : ring);
    } else if (circle.crosses_border) {
      // Cut at the plot area's border by geometry, which every paint device honours.
      QPainterPath disc;
      disc.addEllipse(circle.centre, circle.radius, circle.radius);
      painter.drawPath(disc.intersected(plot_path));
    } else {
      painter.drawEllipse(circle.centre, circle.radius, circle.radius);
    }
  }
}

void paint_paths(QPainter& painter, const Figure& figure, const Scene& scene,
                 double dots_per_inch) {
  const double points_to_device = dots_per_inch / 72.0;
  painter.setBrush(Qt::NoBrush);
  for (const Figure_Path& path : figure.paths) {
    QPolygonF line;
    for (const Figure_Point& point : path.points) {
      if (std::isfinite(point.x) && std::isfinite(point.y)) {
        line << scene.layout.to_device(point.x, point.y);
      }
    }
    if (line.size() < 2 || !(path.width_pt > 0.0)) {
      continue;
    }
    painter.setPen(QPen(grey_colour(path.grey), path.width_pt * points_to_device,
                        path.dashed ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.drawPolyline(line);
  }
}

// The rings about their centres, each as a line of its width. The figure keeps them inside its
// range; one that would cross the plot's border is left out rather than cut.
void paint_rings(QPainter& painter, const Figure& figure, const Scene& scene,
                 double dots_per_inch) {
  const double points_to_device = dots_per_inch / 72.0;
  painter.setBrush(Qt::NoBrush);
  for (const Figure_Ring& ring : figure.rings) {
    const QPointF centre = scene.layout.to_device(ring.x, ring.y);
    const double radius = ring.radius_mm * scene.layout.scale;
    const double width = ring.width_pt * points_to_device;
    if (!std::isfinite(centre.x()) || !std::isfinite(centre.y()) || !std::isfinite(radius) ||
        !(radius > 0.0) || !std::isfinite(width) || !(width > 0.0)) {
      continue;
    }
    const QRectF box(centre.x() - radius, centre.y() - radius, 2.0 * radius, 2.0 * radius);
    if (!scene.layout.plot_area.adjusted(-width, -width, width, width).contains(box)) {
      continue;
    }
    painter.setPen(QPen(grey_colour(ring.grey), width, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(centre, radius, radius);
  }
}

void paint_axes(QPainter& painter, const Scene& scene) {
  const QRectF& plot = scene.layout.plot_area;
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::black, scene.frame_width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  painter.drawRect(scene.frame);
  for (const double x : scene.tick_x) {
    painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + scene.tick_length));
  }
  for (const double y : scene.tick_y) {
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.left() - scene.tick_length, y));
  }
  painter.setFont(scene.tick_font);
  for (const Placed_Number& number : scene.numbers) {
    painter.drawText(number.origin, number.text);
  }
}

// The part of the painter's device that can be painted, in the painter's coordinates.
QRectF visible_area(const QPainter& painter) {
  const QPaintDevice* device = painter.device();
  bool invertible = false;
  const QTransform to_painter = painter.combinedTransform().inverted(&invertible);
  if (device == nullptr || !invertible) {
    return {};
  }
  QRectF area = to_painter.mapRect(QRectF(0.0, 0.0, device->width(), device->height()));
  if (painter.hasClipping()) {
    area &= painter.clipBoundingRect();
  }
  return area;
}

}  // namespace

double circle_radius(double size_pt2, double dots_per_inch) {
  // The marker measure is the square of the diameter in points.
  return std::sqrt(size_pt2) * (dots_per_inch / 72.0) / 2.0;
}

QFont figure_font(double size_pt, double points_to_device) {
  QFont font(QStringLiteral("Times New Roman"));
  font.setStyleHint(QFont::Serif);
  // Pixel sizes in device units keep the picture the same on every device and resolution.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(size_pt * points_to_device))));
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

QPointF Figure_Layout::to_device(double x, double y) const {
  const double lo = view ? view->lo : 0.0;
  return {plot_area.left() + (x - lo) * scale, plot_area.bottom() - (y - lo) * scale};
}

QPointF Figure_Layout::to_data(QPointF device) const {
  const double lo = view ? view->lo : 0.0;
  return {lo + (device.x() - plot_area.left()) / scale,
          lo + (plot_area.bottom() - device.y()) / scale};
}

Figure_Layout figure_layout(const Figure& figure, double dots_per_inch) {
  Figure_Layout layout;
  if (!std::isfinite(dots_per_inch) || !(dots_per_inch > 0.0) || !std::isfinite(figure.width_in) ||
      !std::isfinite(figure.height_in)) {
    return layout;
  }
  const double room_w = figure.width_in - margin_left_in - margin_right_in;
  const double room_h = figure.height_in - margin_top_in - margin_bottom_in;
  const double side_in = std::max(0.0, std::min(room_w, room_h));
  // Whole device units for the corners keep the frame sharp on raster devices.
  const double left = std::round((margin_left_in + (room_w - side_in) / 2.0) * dots_per_inch);
  const double top = std::round((margin_top_in + (room_h - side_in) / 2.0) * dots_per_inch);
  const double side = std::round(side_in * dots_per_inch);
  layout.plot_area = QRectF(left, top, side, side);
  layout.view = view_of(figure, side);
  if (layout.view) {
    layout.scale = side / (layout.view->hi - layout.view->lo);
  }
  return layout;
}

void paint_figure(QPainter& painter, const Figure& figure, double dots_per_inch) {
  const Scene scene = build_scene(figure, dots_per_inch);
  if (!scene.drawable) {
    return;
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.fillRect(scene.figure_area, Qt::white);

  const QRectF& plot = scene.layout.plot_area;
  if (figure.underlay) {
    paint_underlay(painter, *figure.underlay, scene.layout);
    paint_underlay_rings(painter, *figure.underlay, scene.layout, dots_per_inch);
  }
  if (figure.grid && scene.layout.view) {
    painter.setPen(QPen(grey_colour(grid_grey), scene.grid_width, Qt::SolidLine, Qt::FlatCap));
    for (const double x : scene.tick_x) {
      painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    for (const double y : scene.tick_y) {
      painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
  }
  if (scene.layout.view) {
    paint_paths(painter, figure, scene, dots_per_inch);
    paint_rings(painter, figure, scene, dots_per_inch);
  }
  paint_circles(painter, scene);
  if (!plot.isEmpty()) {
    paint_axes(painter, scene);
  }
  if (!scene.message.isEmpty()) {
    painter.setFont(scene.message_font);
    painter.setPen(Qt::black);
    painter.drawText(scene.message_box, Qt::AlignCenter | Qt::TextWordWrap, scene.message);
  }
  // Only labels that reach the device are drawn: the rest could not show, and text far off
  // the device would overrun the rasteriser's fixed-point coordinates.
  const QRectF visible = visible_area(painter);
  for (const Placed_Text& text : scene.texts) {
    if (!text.layout.bounds.translated(text.anchor).intersects(visible)) {
      continue;
    }
    painter.setFont(scene.label_fonts.at(text.font_size));
    painter.setPen(text.colour);
    draw_math_text(painter, text.layout, text.anchor);
  }
  painter.restore();
}

QRectF drawn_bounds(const Figure& figure, double dots_per_inch) {
  const Scene scene = build_scene(figure, dots_per_inch);
  if (!scene.drawable || scene.layout.plot_area.isEmpty()) {
    return {};
  }
  const QRectF& plot = scene.layout.plot_area;
  const double half = scene.frame_width / 2.0;
  QRectF bounds = scene.frame.adjusted(-half, -half, half, half);
  if (!scene.tick_x.empty()) {
    bounds |= QRectF(plot.left(), plot.bottom(), plot.width(), scene.tick_length);
    bounds |= QRectF(plot.left() - scene.tick_length, plot.top(), scene.tick_length, plot.height());
  }
  for (const Placed_Number& number : scene.numbers) {
    bounds |= number.box;
  }
  for (const Placed_Text& text : scene.texts) {
    bounds |= text.layout.bounds.translated(text.anchor);
  }
  return bounds;
}

}  // namespace orlenta
