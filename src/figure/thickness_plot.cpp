/*
 * Lays out and paints intensity curves over thickness, with axes, title and legend. The layout
 * maps values to positions in the plot area, and painting uses it for ticks and curves alike, so
 * both share one scale. All painting is done in points under a scaled painter, while other callers
 * can ask for the layout at their own resolution. Curves and labels are matched by index, which
 * also picks their colour.
 */
#include "figure/thickness_plot.h"

#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <algorithm>

#include "figure/axis_ticks.h"

namespace orlenta {

namespace {

constexpr double points_per_inch = 72.0;
constexpr double width_pt = thickness_plot_width_in * points_per_inch;
constexpr double height_pt = thickness_plot_height_in * points_per_inch;
// The plot area inside the figure, points from its edges.
constexpr double left_pt = 58;
constexpr double right_pt = 14;
constexpr double top_pt = 26;
constexpr double bottom_pt = 42;
constexpr double text_pt = 10;
constexpr double tick_pt = 4;
constexpr double line_pt = 1.2;
constexpr double legend_row_pt = 13;
constexpr double legend_swatch_pt = 18;
// Headroom above the largest value, so that a maximum does not run along the frame.
constexpr double headroom = 1.05;

// Distinct hues for the curves, taken in turn.
constexpr QRgb curve_colours[] = {0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e,
                                  0x9467bd, 0x8c564b, 0xe377c2, 0x17becf};

double largest_value(const Thickness_Plot& plot) {
  double largest = 0;
  for (const Thickness_Curve& curve : plot.curves.curves) {
    for (const double value : curve.intensity) {
      largest = std::max(largest, value);
    }
  }
  // The search starts at zero, so negative values have no effect. A largest value of 0.8 gives an
  // axis up to 0.84; with no positive value the axis ends at 1, which keeps the division in at()
  // defined.
  return largest > 0 ? largest * headroom : 1.0;
}

}  // namespace

QPointF Thickness_Plot_Layout::at(double thickness_nm, double intensity) const {
  // At 72 units per inch the area starts at (58, 26) and measures 360 by 220. Half the maximum
  // thickness at half the maximum intensity falls on (238, 136), as y is measured up from the
  // bottom edge.
  return {area.left() + area.width() * thickness_nm / max_thickness_nm,
          area.bottom() - area.height() * intensity / max_intensity};
}

Thickness_Plot_Layout thickness_plot_layout(const Thickness_Plot& plot, double dots_per_inch) {
  const double scale = dots_per_inch / points_per_inch;
  const std::vector<double>& t = plot.curves.thickness_nm;
  Thickness_Plot_Layout layout;
  layout.area = QRectF(left_pt * scale, top_pt * scale, (width_pt - left_pt - right_pt) * scale,
                       (height_pt - top_pt - bottom_pt) * scale);
  // The last thickness is taken as the largest, so the list must ascend. The tiny floor avoids
  // dividing by zero when the only thickness is 0.
  layout.max_thickness_nm = t.empty() ? 1.0 : std::max(t.back(), 1e-9);
  layout.max_intensity = largest_value(plot);
  return layout;
}

QColor thickness_curve_colour(std::size_t index) {
  // The ninth curve, index 8, takes the first colour again. QColor ignores the alpha bits of a
  // QRgb, so the constants need none.
  return QColor(curve_colours[index % std::size(curve_colours)]);
}

void paint_thickness_plot(QPainter& painter, const Thickness_Plot& plot, double dots_per_inch) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(dots_per_inch / points_per_inch, dots_per_inch / points_per_inch);
  painter.fillRect(QRectF(0, 0, width_pt, height_pt), Qt::white);
  // Drawn in points: the painter scales them to the device.
  const Thickness_Plot_Layout layout = thickness_plot_layout(plot, points_per_inch);
  const QRectF& area = layout.area;
  const std::vector<double>& t = plot.curves.thickness_nm;
  const auto at = [&layout](double thickness, double intensity) {
    return layout.at(thickness, intensity);
  };

  QFont font("Times New Roman");
  // A pixel is one point under the painter's scale, so the text grows with the drawing; a size in
  // points would bring in the device's resolution again.
  font.setPixelSize(static_cast<int>(text_pt));
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  painter.setPen(QPen(Qt::black, 0.8));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(area);
  const Axis_Ticks x_ticks = nice_ticks(0, layout.max_thickness_nm);
  for (const double value : x_ticks.values) {
    const QPointF foot = at(value, 0);
    // Ticks on both axes point into the plot, leaving the space outside the frame to the numbers.
    painter.drawLine(foot, foot - QPointF(0, tick_pt));
    const QString text = QString::fromStdString(tick_text(value, x_ticks.decimals));
    painter.drawText(QRectF(foot.x() - 30, foot.y() + 2, 60, text_pt + 4),
                     Qt::AlignHCenter | Qt::AlignTop, text);
  }
  const Axis_Ticks y_ticks = nice_ticks(0, layout.max_intensity);
  for (const double value : y_ticks.values) {
    const QPointF foot = at(0, value);
    painter.drawLine(foot, foot + QPointF(tick_pt, 0));
    const QString text = QString::fromStdString(tick_text(value, y_ticks.decimals));
    // The box ends 4 points left of the frame and is centred on the tick, so right-aligned numbers
    // line up whatever their length.
    painter.drawText(QRectF(foot.x() - 44, foot.y() - text_pt, 40, 2 * text_pt),
                     Qt::AlignRight | Qt::AlignVCenter, text);
  }
  painter.drawText(QRectF(area.left(), area.bottom() + text_pt + 8, area.width(), text_pt + 6),
                   Qt::AlignHCenter | Qt::AlignTop, "Thickness (nm)");
  painter.save();
  painter.translate(12, area.center().y());
  // After the turn the text runs up the page, so the box takes the plot's height as its width and
  // is centred on the moved origin.
  painter.rotate(-90);
  painter.drawText(QRectF(-area.height() / 2, -text_pt, area.height(), 2 * text_pt),
                   Qt::AlignCenter, "Intensity (of the incident beam)");
  painter.restore();
  painter.drawText(QRectF(area.left(), 4, area.width(), text_pt + 8), Qt::AlignHCenter,
                   QString::fromStdString(plot.title));

  painter.save();
  // Keeps the curves inside the frame; the surrounding save and restore lift the clip again before
  // the legend.
  painter.setClipRect(area);
  for (std::size_t c = 0; c < plot.curves.curves.size(); ++c) {
    const std::vector<double>& values = plot.curves.curves[c].intensity;
    QPainterPath path;
    // Stops at the shorter list, so a curve without a matching thickness for each value is drawn
    // as far as the pairs go.
    for (std::size_t i = 0; i < values.size() && i < t.size(); ++i) {
      i == 0 ? path.moveTo(at(t[i], values[i])) : path.lineTo(at(t[i], values[i]));
    }
    painter.setPen(QPen(thickness_curve_colour(c), line_pt));
    painter.drawPath(path);
  }
  painter.restore();

  double legend_width = 0;
  for (const std::string& label : plot.labels) {
    legend_width = std::max(legend_width, metrics.horizontalAdvance(QString::fromStdString(label)));
  }
  // The widest label sets the column: at 40 points wide, with the frame's right edge at 418, the
  // swatches start at 348 and the text at 366.
  const double legend_left = area.right() - legend_width - legend_swatch_pt - 12;
  for (std::size_t c = 0; c < plot.labels.size(); ++c) {
    // The half row gives the row's middle, on which line and text are both centred: 38.5 for the
    // first label, 51.5 for the second.
    const double y = area.top() + 6 + legend_row_pt * (static_cast<double>(c) + 0.5);
    painter.setPen(QPen(thickness_curve_colour(c), line_pt));
    painter.drawLine(QPointF(legend_left, y), QPointF(legend_left + legend_swatch_pt - 4, y));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(legend_left + legend_swatch_pt, y - legend_row_pt / 2, legend_width + 8,
                            legend_row_pt),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(plot.labels[c]));
  }
  painter.restore();
}

}  // namespace orlenta
