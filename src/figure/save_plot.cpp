/*
 * Encodes a plot completely in memory, then hands the bytes to a file that replaces the target on
 * commit. The lower-cased extension picks the encoder; the three graphic formats share one
 * painting helper, while CSV takes the plot's text as it is. Between these helpers an empty string
 * means success and any other string is the reason for the failure, which becomes the message of
 * the outcome.
 */
#include "figure/save_plot.h"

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

namespace orlenta {

namespace {

// An SVG counts in points.
constexpr double svg_units_per_inch = 72.0;

// Device settings such as size, resolution and title have to be made before this call, because
// begin() starts the output. end() is called explicitly since its result reports a failure that
// the painter's destructor would drop.
QString paint_into(QPaintDevice& device, const Saved_Plot& plot, double dots_per_inch,
                   const QString& writer) {
  QPainter painter;
  if (!painter.begin(&device)) {
    return QStringLiteral("the %1 writer could not start").arg(writer);
  }
  plot.paint(painter, dots_per_inch);
  if (!painter.end()) {
    return QStringLiteral("the %1 writer failed").arg(writer);
  }
  return {};
}

// The file's bytes in the format of `suffix`, or the reason it has none.
QString encode(QByteArray& bytes, const Saved_Plot& plot, const QString& suffix,
               double dots_per_inch) {
  if (suffix == u"csv") {
    bytes = QByteArray::fromStdString(plot.csv());
    return {};
  }
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  const QString& title = plot.title;
  if (suffix == u"png") {
    // 7 by 4 inches at 300 dpi give 2100 by 1200 pixels. The new image's pixels are undefined, so
    // the plot's painter routine must fill its whole background.
    QImage image(static_cast<int>(std::lround(plot.width_in * dots_per_inch)),
                 static_cast<int>(std::lround(plot.height_in * dots_per_inch)),
                 QImage::Format_RGB32);
    if (image.isNull()) {
      return QStringLiteral("the image does not fit in memory");
    }
    // PNG records dots per metre: 300 dpi becomes 11811.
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
    const QSizeF size(plot.width_in * svg_units_per_inch, plot.height_in * svg_units_per_inch);
    generator.setSize(size.toSize());
    // The size takes whole units only; the view box keeps the fractions.
    generator.setViewBox(QRectF(QPointF(0, 0), size));
    generator.setResolution(static_cast<int>(svg_units_per_inch));
    generator.setTitle(title);
    return paint_into(generator, plot, svg_units_per_inch, "SVG");
  }
  if (suffix == u"pdf") {
    QPdfWriter writer(&buffer);
    const int resolution = std::max(1, static_cast<int>(std::lround(dots_per_inch)));
    writer.setResolution(resolution);
    writer.setPageSize(QPageSize(QSizeF(plot.width_in, plot.height_in), QPageSize::Inch, QString(),
                                 QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(title);
    // Paints at the rounded resolution the writer was given, not the requested one, so that the
    // drawing fills the page exactly: 299.6 dpi becomes 300 for both.
    return paint_into(writer, plot, resolution, "PDF");
  }
  return QStringLiteral("the extension names none of PNG, SVG, PDF and CSV");
}

}  // namespace

Save_Outcome save_plot(const Saved_Plot& plot, const QString& path, double dots_per_inch) {
  QByteArray bytes;
  const QString error = encode(bytes, plot, QFileInfo(path).suffix().toLower(), dots_per_inch);
  if (!error.isEmpty()) {
    return save_failure(path, error);
  }
  QSaveFile file(path);
  // The order matters: commit() runs only after a full-length write, and until then the target is
  // untouched.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    return save_failure(path, file.errorString());
  }
  return {true, {}};
}

}  // namespace orlenta
