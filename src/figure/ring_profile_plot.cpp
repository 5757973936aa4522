/*
 * Gathers a ring calibration's profile, background and the standard's rings into one plot record,
 * then draws that record. The span of q chosen while gathering decides which rings become marks,
 * which samples set the intensity scale and what the clipped curves show. The layout step turns
 * the record into a linear map from values to positions, and the painter places frame, ticks,
 * marks and curves through that map. Painting works in points throughout, with a single scale on
 * the painter for the device's resolution.
 */
#include "figure/ring_profile_plot.h"

#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <algorithm>
#include <utility>

#include "figure/axis_ticks.h"
#include "indexing/index_text.h"

namespace orlenta {

namespace {

constexpr double points_per_inch = 72.0;
// 7 by 4 inches give 504 by 288 points, so the margins below leave a plot area of 432 by 184.
constexpr double width_pt = ring_profile_width_in * points_per_inch;
constexpr double height_pt = ring_profile_height_in * points_per_inch;
// The plot area inside the figure, points from its edges.
constexpr double left_pt = 58;
constexpr double right_pt = 14;
// Holds the title, which ends 22 points down, and the label rows, which start at 29.
constexpr double top_pt = 62;
// Tick numbers reach 16 points below the frame and the axis title 34, so both fit.
constexpr double bottom_pt = 42;
constexpr double text_pt = 10;
constexpr double label_pt = 8;
constexpr double tick_pt = 4;
constexpr double line_pt = 1.2;
constexpr double mark_pt = 0.8;
// Labels of neighbouring rings take turns on this many rows above the plot area.
constexpr int label_rows = 3;
// The span shown: from this fraction of the first measured ring's q to this multiple of the
// last one's, so that the direct beam's flank does not swamp the rings.
constexpr double inner_fraction = 0.7;
constexpr double outer_multiple = 1.15;
// Room above and below the values, as fractions of their span.
constexpr double headroom = 0.05;

// These carry no alpha byte: QColor built from a QRgb ignores it and is opaque.
constexpr QRgb profile_rgb = 0x1f77b4;
constexpr QRgb background_rgb = 0x7f7f7f;
constexpr QRgb found_rgb = 0xd62728;
constexpr QRgb missing_rgb = 0xa0a0a0;

}  // namespace

Ring_Profile_Plot ring_profile_plot(const Ring_Calibration& calibration, const Ring_Phase& standard,
                                    std::string title) {
  const Radial_Profile& profile = calibration.fit.profile;
  const Ring_Match& match = calibration.match;
  const double scale = match.scale_nm_inv_per_px;
  Ring_Profile_Plot plot;
  plot.title = std::move(title);
  plot.intensity = profile.intensity;
  plot.background = profile.background;
  for (std::size_t b = 0; b < profile.intensity.size(); ++b) {
    // One q for each intensity bin, so the vectors share an index.
    plot.q_nm_inv.push_back(profile.radius_px(b) * scale);
  }
  // An empty profile still gets an end above zero, which keeps the span from collapsing when no
  // ring was measured.
  const double q_end = plot.q_nm_inv.empty() ? 1.0 : plot.q_nm_inv.back();
  if (match.rings.empty()) {
    plot.q_lo = 0.0;
    plot.q_hi = q_end;
  } else {
    // Relies on the matched rings being in ascending q. Rings from 4 to 10 nm^-1 show 2.8 to 11.5,
    // or less where the profile ends sooner.
    plot.q_lo = inner_fraction * match.rings.front().q_nm_inv;
    plot.q_hi = std::min(q_end, outer_multiple * match.rings.back().q_nm_inv);
  }
  for (const Powder_Ring& ring : standard.rings) {
    if (ring.q_nm_inv < plot.q_lo || ring.q_nm_inv > plot.q_hi ||
        ring.intensity < min_mark_intensity) {
      continue;
    }
    // Compared by indices, not by q, so a small misfit in position does not matter. A measured
    // ring may have no assignment, hence the test before its indices are read.
    const bool found =
        std::any_of(match.rings.begin(), match.rings.end(), [&ring](const Indexed_Ring& measured) {
          return measured.ring && measured.ring->hkl == ring.hkl;
        });
    // Marks keep the standard's order; the painter takes each label's row from this position.
    plot.marks.push_back({ring.q_nm_inv, index_text(ring.hkl, Index_Notation::three), found});
  }
  return plot;
}

// Linear in both directions, with intensity subtracted from the bottom because device y grows
// downwards. Nothing is clamped: a value outside the span lands outside the area, and the caller
// has to clip it.
QPointF Ring_Profile_Layout::at(double q_nm_inv, double intensity) const {
  return {
      area.left() + area.width() * (q_nm_inv - q_lo) / (q_hi - q_lo),
      area.bottom() - area.height() * (intensity - intensity_lo) / (intensity_hi - intensity_lo)};
}

Ring_Profile_Layout ring_profile_layout(const Ring_Profile_Plot& plot, double dots_per_inch) {
  const double scale = dots_per_inch / points_per_inch;
  Ring_Profile_Layout layout;
  layout.area = QRectF(left_pt * scale, top_pt * scale, (width_pt - left_pt - right_pt) * scale,
                       (height_pt - top_pt - bottom_pt) * scale);
  layout.q_lo = plot.q_lo;
  // An empty or reversed span becomes one unit wide, since at() divides by its width.
  layout.q_hi = plot.q_hi > plot.q_lo ? plot.q_hi : plot.q_lo + 1.0;
  double lo = 0.0;
  double hi = 0.0;
  // Lets the first visible value replace the initial zeros; otherwise a profile between 200 and
  // 900 would be drawn on a scale that starts from 0.
  bool any = false;
  for (std::size_t i = 0; i < plot.q_nm_inv.size(); ++i) {
    // Samples outside the span must not stretch the scale, or the direct beam would flatten the
    // rings.
    if (plot.q_nm_inv[i] < layout.q_lo || plot.q_nm_inv[i] > layout.q_hi) {
      continue;
    }
    for (const std::vector<double>* values : {&plot.intensity, &plot.background}) {
      if (i < values->size()) {
        const double value = (*values)[i];
        lo = any ? std::min(lo, value) : value;
        hi = any ? std::max(hi, value) : value;
        any = true;
      }
    }
  }
  // Values from 200 to 900 get 35 on each side, so 165 to 935. A flat profile, or none, gets 1 on
  // each side, which keeps the height divisor in at() above zero.
  const double room = hi > lo ? headroom * (hi - lo) : 1.0;
  layout.intensity_lo = lo - room;
  layout.intensity_hi = hi + room;
  return layout;
}

void paint_ring_profile(QPainter& painter, const Ring_Profile_Plot& plot, double dots_per_inch) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(dots_per_inch / points_per_inch, dots_per_inch / points_per_inch);
  painter.fillRect(QRectF(0, 0, width_pt, height_pt), Qt::white);
  // Drawn in points: the painter scales them to the device.
  const Ring_Profile_Layout layout = ring_profile_layout(plot, points_per_inch);
  const QRectF& area = layout.area;

  QFont font("Times New Roman");
  // A pixel size follows the painter's scale and so means points here; a point size would also be
  // converted by the device's own resolution.
  font.setPixelSize(static_cast<int>(text_pt));
  painter.setFont(font);
  painter.setPen(QPen(Qt::black, 0.8));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(area);
  const Axis_Ticks q_ticks = nice_ticks(layout.q_lo, layout.q_hi);
  for (const double value : q_ticks.values) {
    const QPointF foot = layout.at(value, layout.intensity_lo);
    painter.drawLine(foot, foot - QPointF(0, tick_pt));
    const QString text = QString::fromStdString(tick_text(value, q_ticks.decimals));
    painter.drawText(QRectF(foot.x() - 30, foot.y() + 2, 60, text_pt + 4),
                     Qt::AlignHCenter | Qt::AlignTop, text);
  }
  const Axis_Ticks y_ticks = nice_ticks(layout.intensity_lo, layout.intensity_hi);
  for (const double value : y_ticks.values) {
    const QPointF foot = layout.at(layout.q_lo, value);
    painter.drawLine(foot, foot + QPointF(tick_pt, 0));
    const QString text = QString::fromStdString(tick_text(value, y_ticks.decimals));
    painter.drawText(QRectF(foot.x() - 54, foot.y() - text_pt, 50, 2 * text_pt),
                     Qt::AlignRight | Qt::AlignVCenter, text);
  }
  painter.drawText(QRectF(area.left(), area.bottom() + text_pt + 8, area.width(), text_pt + 6),
                   Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("q (nm\u207b\u00b9)"));
  // After the turn, x runs up the page, so the text box is as wide as the area is high. The inner
  // save keeps the turn away from the title and everything after it.
  painter.save();
  painter.translate(10, area.center().y());
  painter.rotate(-90);
  painter.drawText(QRectF(-area.height() / 2, -text_pt, area.height(), 2 * text_pt),
                   Qt::AlignCenter, "Intensity (counts per pixel)");
  painter.restore();
  painter.drawText(QRectF(area.left(), 4, area.width(), text_pt + 8), Qt::AlignHCenter,
                   QString::fromStdString(plot.title));

  QFont label_font = font;
  label_font.setPixelSize(static_cast<int>(label_pt));
  painter.setFont(label_font);
  for (std::size_t m = 0; m < plot.marks.size(); ++m) {
    const Profile_Mark& mark = plot.marks[m];
    const double x = layout.at(mark.q_nm_inv, layout.intensity_lo).x();
    const double row = static_cast<double>(m % label_rows);
    // Label tops fall at 29, 40 and 51 points for rows 0, 1 and 2, then start again at 29 with the
    // fourth mark.
    const double label_top = top_pt - (label_rows - row) * (label_pt + 3);
    painter.setPen(QPen(QColor(mark.found ? found_rgb : missing_rgb), mark_pt,
                        mark.found ? Qt::SolidLine : Qt::DashLine));
    painter.drawLine(QPointF(x, area.bottom()), QPointF(x, label_top + label_pt + 1));
    painter.setPen(mark.found ? Qt::black : QColor(missing_rgb));
    painter.drawText(QRectF(x - 30, label_top, 60, label_pt + 2), Qt::AlignHCenter | Qt::AlignTop,
                     QString::fromStdString(mark.label));
  }

  // The curves hold samples beyond the shown span, and the clip cuts them at the frame. It starts
  // only after the marks, whose lines and labels reach above the area.
  painter.save();
  painter.setClipRect(area);
  const auto curve = [&](const std::vector<double>& values) {
    QPainterPath path;
    bool first = true;
    for (std::size_t i = 0; i < values.size() && i < plot.q_nm_inv.size(); ++i) {
      const QPointF point = layout.at(plot.q_nm_inv[i], values[i]);
      // Without the initial move the path would start with a line from the painter's origin.
      first ? path.moveTo(point) : path.lineTo(point);
      first = false;
    }
    return path;
  };
  painter.setBrush(Qt::NoBrush);
  // The background goes first so that the profile lies on top where they meet.
  painter.setPen(QPen(QColor(background_rgb), mark_pt, Qt::DashLine));
  painter.drawPath(curve(plot.background));
  painter.setPen(QPen(QColor(profile_rgb), line_pt));
  painter.drawPath(curve(plot.intensity));
  painter.restore();
  painter.restore();
}

}  // namespace orlenta
