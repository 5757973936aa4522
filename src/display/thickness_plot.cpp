/*
 * Paints beam intensities against thickness and saves the plot as PNG, SVG, PDF or CSV. The screen
 * and the picture files share paint_thickness_plot, which works in points and scales to the
 * resolution it is given, so a layout change reaches them all. Saving first encodes the whole file
 * in memory and then writes it out; along that path an empty error text means success. The window
 * owns the plot, its canvas paints from that same object, and its Save button leads through the
 * dialog to save_thickness_plot. Curves, labels and colours are matched by position.
 */
#include "display/thickness_plot.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPushButton>
#include <QSaveFile>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "display/axis_ticks.h"
#include "display/figure_resolution.h"
#include "widgets/handler_report.h"
#include "widgets/styles.h"

namespace orlenta {

namespace {

constexpr double points_per_inch = 72.0;
// At 6 by 4 inches the figure is 432 by 288 points, and the margins below leave a plot area of 360
// by 220.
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

QString qt_text(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

double largest_value(const Thickness_Plot& plot) {
  double largest = 0;
  for (const Thickness_Curve& curve : plot.curves.curves) {
    for (const double value : curve.intensity) {
      largest = std::max(largest, value);
    }
  }
  // With a largest value of 0.8 the axis ends at 0.84. Without curves, or with nothing above 0, it
  // ends at 1, which keeps the scaling from dividing by zero.
  return largest > 0 ? largest * headroom : 1.0;
}

QString paint_into(QPaintDevice& device, const Thickness_Plot& plot, double dots_per_inch,
                   const QString& writer) {
  QPainter painter;
  if (!painter.begin(&device)) {
    return QStringLiteral("the %1 writer could not start").arg(writer);
  }
  paint_thickness_plot(painter, plot, dots_per_inch);
  // Ending the painter explicitly, before the device is saved or destroyed, lets a failure to
  // finish the output be reported.
  if (!painter.end()) {
    return QStringLiteral("the %1 writer failed").arg(writer);
  }
  return {};
}

// The file's bytes in the format of `suffix`, or the reason it has none.
QString encode(QByteArray& bytes, const Thickness_Plot& plot, const QString& suffix,
               double dots_per_inch) {
  if (suffix == u"csv") {
    bytes = QByteArray::fromStdString(thickness_csv(plot));
    return {};
  }
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  const QString title = qt_text(plot.title);
  if (suffix == u"png") {
    // At 300 dots per inch this is 1800 by 1200 pixels. QImage comes out null when it cannot
    // allocate them.
    QImage image(static_cast<int>(std::lround(thickness_plot_width_in * dots_per_inch)),
                 static_cast<int>(std::lround(thickness_plot_height_in * dots_per_inch)),
                 QImage::Format_RGB32);
    if (image.isNull()) {
      return QStringLiteral("the image does not fit in memory");
    }
    const int dots_per_metre = static_cast<int>(std::lround(dots_per_inch / 0.0254));
    image.setDotsPerMeterX(dots_per_metre);
    image.setDotsPerMeterY(dots_per_metre);
    image.setText(QStringLiteral("Title"), title);
    const QString error = paint_into(image, plot, dots_per_inch, "PNG");
    if (!error.isEmpty()) {
      return error;
    }
    return image.save(&buffer, "png") ? QString() : QStringLiteral("the PNG writer failed");
  }
  if (suffix == u"svg") {
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(static_cast<int>(width_pt), static_cast<int>(height_pt)));
    // One view-box unit is one point, so painting at 72 per inch gives a scale of 1.
    generator.setViewBox(QRectF(0, 0, width_pt, height_pt));
    generator.setResolution(static_cast<int>(points_per_inch));
    generator.setTitle(title);
    return paint_into(generator, plot, points_per_inch, "SVG");
  }
  if (suffix == u"pdf") {
    QPdfWriter writer(&buffer);
    // The writer takes a whole resolution, so the painting below uses this rounded value too; with
    // the unrounded one the picture would not quite match the page.
    const int resolution = std::max(1, static_cast<int>(std::lround(dots_per_inch)));
    writer.setResolution(resolution);
    writer.setPageSize(QPageSize(QSizeF(thickness_plot_width_in, thickness_plot_height_in),
                                 QPageSize::Inch, QString(), QPageSize::ExactMatch));
    // Without margins the painter's origin is the corner of the page, where paint_thickness_plot
    // puts the corner of the figure.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(title);
    return paint_into(writer, plot, resolution, "PDF");
  }
  return QStringLiteral("the extension names none of PNG, SVG, PDF and CSV");
}

// Shows the plot at the screen's resolution.
class Thickness_Plot_Canvas : public QWidget {
 public:
  Thickness_Plot_Canvas(const Thickness_Plot& plot, QWidget* parent)
      : QWidget(parent), plot_(plot) {
    setObjectName("thickness_plot_canvas");
    resize(static_cast<int>(thickness_plot_width_in * screen_pixels_per_inch),
           static_cast<int>(thickness_plot_height_in * screen_pixels_per_inch));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paint_thickness_plot(painter, plot_, screen_pixels_per_inch);
  }

 private:
  // Held by reference, so the plot must stay in place as long as the canvas can paint; the window
  // passes its own member.
  const Thickness_Plot& plot_;
};

constexpr int window_margin_px = 10;

}  // namespace

void paint_thickness_plot(QPainter& painter, const Thickness_Plot& plot, double dots_per_inch) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(dots_per_inch / points_per_inch, dots_per_inch / points_per_inch);
  painter.fillRect(QRectF(0, 0, width_pt, height_pt), Qt::white);
  const QRectF area(left_pt, top_pt, width_pt - left_pt - right_pt, height_pt - top_pt - bottom_pt);
  const std::vector<double>& t = plot.curves.thickness_nm;
  // The last thickness is taken as the greatest, so the values must ascend. The lower bound avoids
  // dividing by zero when the only thickness is 0.
  const double t_max = t.empty() ? 1.0 : std::max(t.back(), 1e-9);
  const double i_max = largest_value(plot);
  // Device y grows downwards, so intensity is subtracted from the bottom edge. With t_max = 100, a
  // thickness of 50 lands at x = 58 + 360 * 0.5 = 238, and half of i_max at y = 246 - 110 = 136.
  const auto at = [&](double thickness, double intensity) {
    return QPointF(area.left() + area.width() * thickness / t_max,
                   area.bottom() - area.height() * intensity / i_max);
  };

  QFont font("Times New Roman");
  // A pixel is one point under the scale set above; a point size would be scaled again by the
  // device's resolution.
  font.setPixelSize(static_cast<int>(text_pt));
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  painter.setPen(QPen(Qt::black, 0.8));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(area);
  const Axis_Ticks x_ticks = nice_ticks(0, t_max);
  for (const double value : x_ticks.values) {
    const QPointF foot = at(value, 0);
    painter.drawLine(foot, foot - QPointF(0, tick_pt));
    const QString text = qt_text(tick_text(value, x_ticks.decimals));
    painter.drawText(QRectF(foot.x() - 30, foot.y() + 2, 60, text_pt + 4),
                     Qt::AlignHCenter | Qt::AlignTop, text);
  }
  const Axis_Ticks y_ticks = nice_ticks(0, i_max);
  for (const double value : y_ticks.values) {
    const QPointF foot = at(0, value);
    painter.drawLine(foot, foot + QPointF(tick_pt, 0));
    const QString text = qt_text(tick_text(value, y_ticks.decimals));
    painter.drawText(QRectF(foot.x() - 44, foot.y() - text_pt, 40, 2 * text_pt),
                     Qt::AlignRight | Qt::AlignVCenter, text);
  }
  painter.drawText(QRectF(area.left(), area.bottom() + text_pt + 8, area.width(), text_pt + 6),
                   Qt::AlignHCenter | Qt::AlignTop, "Thickness (nm)");
  painter.save();
  painter.translate(12, area.center().y());
  // After the turn the x axis runs up the page, so the text box is as wide as the plot area is
  // high.
  painter.rotate(-90);
  painter.drawText(QRectF(-area.height() / 2, -text_pt, area.height(), 2 * text_pt),
                   Qt::AlignCenter, "Intensity (of the incident beam)");
  painter.restore();
  painter.drawText(QRectF(area.left(), 4, area.width(), text_pt + 8), Qt::AlignHCenter,
                   qt_text(plot.title));

  painter.save();
  // Clipping applies to the curves alone and ends with the restore, so the legend is not cut.
  painter.setClipRect(area);
  for (std::size_t c = 0; c < plot.curves.curves.size(); ++c) {
    const std::vector<double>& values = plot.curves.curves[c].intensity;
    QPainterPath path;
    for (std::size_t i = 0; i < values.size() && i < t.size(); ++i) {
      i == 0 ? path.moveTo(at(t[i], values[i])) : path.lineTo(at(t[i], values[i]));
    }
    // The colours repeat after eight curves: curve 8, counting from 0, takes the first again. The
    // legend uses the same rule, which keeps its swatches in agreement with the curves.
    painter.setPen(QPen(QColor(curve_colours[c % std::size(curve_colours)]), line_pt));
    painter.drawPath(path);
  }
  painter.restore();

  double legend_width = 0;
  for (const std::string& label : plot.labels) {
    legend_width = std::max(legend_width, metrics.horizontalAdvance(qt_text(label)));
  }
  // The widest label sets the left edge for all rows: a width of 40 gives 418 - 40 - 18 - 12 =
  // 348.
  const double legend_left = area.right() - legend_width - legend_swatch_pt - 12;
  for (std::size_t c = 0; c < plot.labels.size(); ++c) {
    // The half row puts y at the middle of its row: 38.5 for the first label, 51.5 for the second.
    const double y = area.top() + 6 + legend_row_pt * (static_cast<double>(c) + 0.5);
    painter.setPen(QPen(QColor(curve_colours[c % std::size(curve_colours)]), line_pt));
    painter.drawLine(QPointF(legend_left, y), QPointF(legend_left + legend_swatch_pt - 4, y));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(legend_left + legend_swatch_pt, y - legend_row_pt / 2, legend_width + 8,
                            legend_row_pt),
                     Qt::AlignLeft | Qt::AlignVCenter, qt_text(plot.labels[c]));
  }
  painter.restore();
}

std::string thickness_csv(const Thickness_Plot& plot) {
  std::string text = "thickness_nm";
  for (const std::string& label : plot.labels) {
    text += ",\"" + label + "\"";
  }
  text += "\n";
  char number[32];
  for (std::size_t i = 0; i < plot.curves.thickness_nm.size(); ++i) {
    std::snprintf(number, sizeof number, "%.6g", plot.curves.thickness_nm[i]);
    text += number;
    for (const Thickness_Curve& curve : plot.curves.curves) {
      // Precondition: each curve has at least as many values as there are thicknesses.
      std::snprintf(number, sizeof number, ",%.9g", curve.intensity[i]);
      text += number;
    }
    text += "\n";
  }
  return text;
}

Save_Outcome save_thickness_plot(const Thickness_Plot& plot, const QString& path,
                                 double dots_per_inch) {
  QByteArray bytes;
  // Encoding comes before the target is opened, so an unknown extension or a failed painter leaves
  // an existing file as it was. The suffix is lowered, so .PNG works as well.
  const QString error = encode(bytes, plot, QFileInfo(path).suffix().toLower(), dots_per_inch);
  if (!error.isEmpty()) {
    return save_failure(path, error);
  }
  QSaveFile file(path);
  // QSaveFile writes to a temporary file and replaces the target only on commit; leaving early
  // discards the partial output.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    return save_failure(path, file.errorString());
  }
  return {true, {}};
}

QStringList Thickness_Plot_Window::save_filters() {
  // Keep these in step with the suffixes that encode accepts.
  return {"PNG files (*.png)", "SVG files (*.svg)", "PDF files (*.pdf)", "CSV files (*.csv)"};
}

Thickness_Plot_Window::Thickness_Plot_Window(Thickness_Plot plot, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), plot_(std::move(plot)), dialogs_(dialogs) {
  setObjectName("thickness_plot_window");
  setWindowTitle(QStringLiteral("I(t) ") + qt_text(plot_.title));
  // Closing deletes the window, so it must be created with new.
  setAttribute(Qt::WA_DeleteOnClose);
  setStyleSheet(QStringLiteral("background-color: %1;").arg(window_background));
  auto* canvas = new Thickness_Plot_Canvas(plot_, this);
  canvas->move(window_margin_px, window_margin_px);
  // QRect::bottom() is top + height - 1, hence the + 1 before the margin.
  QPushButton* save_button = place_button(this, "thickness_save_button", "Save", window_margin_px,
                                          canvas->geometry().bottom() + 1 + window_margin_px);
  connect(save_button, &QPushButton::clicked, this, &Thickness_Plot_Window::save);
  resize(canvas->width() + 2 * window_margin_px,
         save_button->geometry().bottom() + 1 + window_margin_px);
}

void Thickness_Plot_Window::save() {
  const std::optional<QString> path =
      dialogs_.ask_save_path(this, "Save I(t)", "png", save_filters());
  if (!path) {
    return;
  }
  const Save_Outcome outcome = save_thickness_plot(plot_, *path);
  if (!outcome.ok) {
    report_failed_handler("save", outcome.error.toStdString());
    dialogs_.show_error(this, "Error", outcome.error);
  }
}

}  // namespace orlenta
