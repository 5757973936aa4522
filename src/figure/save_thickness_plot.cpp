#include "figure/save_thickness_plot.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orlenta {

namespace {

// An SVG counts in points.
constexpr double svg_units_per_inch = 72.0;

QString paint_into(QPaintDevice& device, const Thickness_Plot& plot, double dots_per_inch,
                   const QString& writer) {
  QPainter painter;
  if (!painter.begin(&device)) {
    return QStringLiteral("the %1 writer could not start").arg(writer);
  }
  paint_thickness_plot(painter, plot, dots_per_inch);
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
  const QString title = QString::fromStdString(plot.title);
  if (suffix == u"png") {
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
    const QSizeF size(thickness_plot_width_in * svg_units_per_inch,
                      thickness_plot_height_in * svg_units_per_inch);
    generator.setSize(size.toSize());
    generator.setViewBox(QRectF(QPointF(0, 0), size));
    generator.setResolution(static_cast<int>(svg_units_per_inch));
    generator.setTitle(title);
    return paint_into(generator, plot, svg_units_per_inch, "SVG");
  }
  if (suffix == u"pdf") {
    QPdfWriter writer(&buffer);
    const int resolution = std::max(1, static_cast<int>(std::lround(dots_per_inch)));
    writer.setResolution(resolution);
    writer.setPageSize(QPageSize(QSizeF(thickness_plot_width_in, thickness_plot_height_in),
                                 QPageSize::Inch, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(title);
    return paint_into(writer, plot, resolution, "PDF");
  }
  return QStringLiteral("the extension names none of PNG, SVG, PDF and CSV");
}

}  // namespace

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
  const QString error = encode(bytes, plot, QFileInfo(path).suffix().toLower(), dots_per_inch);
  if (!error.isEmpty()) {
    return save_failure(path, error);
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    return save_failure(path, file.errorString());
  }
  return {true, {}};
}

}  // namespace orlenta
