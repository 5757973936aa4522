#include "figure/save_figure.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStringList>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "figure/figure_renderer.h"
#include "figure/png_encoding.h"
#include "figure/tiff_description.h"

namespace orlenta {

namespace {

// The largest side of a saved area, device units; also the raster painter's limit.
constexpr double max_side = 32767.0;

constexpr int jpeg_quality = 95;
constexpr int tiff_lzw = 1;

enum class Writer_Kind { Raster, Svg, Pdf };

struct Writer_Choice {
  Writer_Kind kind = Writer_Kind::Raster;
  QByteArray format;  // the QImageWriter format of a raster file
};

std::optional<Writer_Choice> writer_for(const QString& suffix) {
  if (suffix == u"png") {
    return Writer_Choice{Writer_Kind::Raster, "png"};
  }
  if (suffix == u"jpg" || suffix == u"jpeg") {
    return Writer_Choice{Writer_Kind::Raster, "jpeg"};
  }
  if (suffix == u"tif" || suffix == u"tiff") {
    return Writer_Choice{Writer_Kind::Raster, "tiff"};
  }
  if (suffix == u"svg") {
    return Writer_Choice{Writer_Kind::Svg, {}};
  }
  if (suffix == u"pdf") {
    return Writer_Choice{Writer_Kind::Pdf, {}};
  }
  const QByteArray format = suffix.toLatin1();
  if (!suffix.isEmpty() && QImageWriter::supportedImageFormats().contains(format)) {
    return Writer_Choice{Writer_Kind::Raster, format};
  }
  return std::nullopt;
}

// The file's own account of a failure, or `fallback` where it has none to give.
QString file_reason(const QFileDevice& file, const QString& fallback) {
  const QString reason = file.errorString();
  return reason.isEmpty() || reason == u"Unknown error" ? fallback : reason;
}

// Paints the saved area on white with its top-left corner at the device's origin.
void paint_area(QPainter& painter, const Saved_Picture& picture) {
  painter.fillRect(QRect(QPoint(0, 0), picture.area.size()), Qt::white);
  painter.translate(-picture.area.topLeft());
  picture.paint(painter);
}

// The picture is grey throughout (red = green = blue), so one channel carries all of it.
// Qt paints into 32-bit images several times faster than into grey ones, and its own
// conversion weighs the channels; taking one is exact and quick.
QImage grey_channel(const QImage& rgb) {
  QImage grey(rgb.size(), QImage::Format_Grayscale8);
  if (grey.isNull()) {
    return grey;
  }
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    uchar* out = grey.scanLine(y);
    for (int x = 0; x < rgb.width(); ++x) {
      out[x] = static_cast<uchar>(qGreen(in[x]));
    }
  }
  grey.setDotsPerMeterX(rgb.dotsPerMeterX());
  grey.setDotsPerMeterY(rgb.dotsPerMeterY());
  return grey;
}

// The notes on one line each, "key: text".
QString notes_text(const std::vector<Figure_Note>& notes) {
  QStringList lines;
  for (const Figure_Note& note : notes) {
    lines.append(QString::fromStdString(note.key + ": " + note.text));
  }
  return lines.join(u'\n');
}

// Each writer encodes the whole file into `bytes`; nothing reaches the disk until it is complete.

std::optional<QString> encode_raster(QByteArray& bytes, const QByteArray& format,
                                     const Saved_Picture& picture, double dots_per_inch) {
  const QRect& area = picture.area;
  const std::vector<Figure_Note>& notes = picture.notes;
  const QString too_large = QStringLiteral("an image of %1 x %2 pixels does not fit in memory")
                                .arg(area.width())
                                .arg(area.height());
  QImage image(area.size(), QImage::Format_RGB32);
  if (image.isNull()) {
    return too_large;
  }
  const int dots_per_metre = static_cast<int>(std::lround(dots_per_inch / 0.0254));
  image.setDotsPerMeterX(dots_per_metre);
  image.setDotsPerMeterY(dots_per_metre);
  {
    QPainter painter(&image);
    paint_area(painter, picture);
  }

  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  const bool grey = format == "png" || format == "jpeg" || format == "tiff";
  if (format == "jpeg") {
    writer.setQuality(jpeg_quality);
  } else if (format == "tiff") {
    writer.setCompression(tiff_lzw);
  }
  // One byte a pixel encodes several times faster than colour; other writers keep colour,
  // which suits every one of them.
  if (grey) {
    image = grey_channel(image);
    if (image.isNull()) {
      return too_large;
    }
  }
  // PNG keeps each note as a text chunk of its own; the other writers take one description
  // (a JPEG comment, for instance).
  if (format == "png") {
    std::vector<Png_Text> texts;
    for (const Figure_Note& note : notes) {
      texts.emplace_back(note.key, note.text);
    }
    return encode_grey_png(image, texts, bytes);
  }
  if (format != "tiff" && !notes.empty()) {
    image.setText(QStringLiteral("Description"), notes_text(notes));
  }
  if (!writer.write(image)) {
    return QStringLiteral("the %1 writer failed (%2)")
        .arg(QString::fromLatin1(format).toUpper(), writer.errorString());
  }
  // Qt's TIFF writer keeps no text; the description goes into the finished file.
  if (format == "tiff" && !notes.empty()) {
    bytes = with_tiff_description(bytes, notes_text(notes).toUtf8());
    if (bytes.isEmpty()) {
      return QStringLiteral("the TIFF writer gave a file without an image directory");
    }
  }
  return std::nullopt;
}

std::optional<QString> encode_svg(QByteArray& bytes, const Saved_Picture& picture,
                                  double dots_per_inch) {
  const QRect& area = picture.area;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(area.size());
  generator.setViewBox(QRect(QPoint(0, 0), area.size()));
  generator.setResolution(std::max(1, static_cast<int>(std::lround(dots_per_inch))));
  generator.setTitle(picture.title);
  generator.setDescription(notes_text(picture.notes));
  QPainter painter;
  if (!painter.begin(&generator)) {
    return QStringLiteral("the SVG writer could not start");
  }
  paint_area(painter, picture);
  if (!painter.end()) {
    return QStringLiteral("the SVG writer failed");
  }
  return std::nullopt;
}

// The value of one note, or nothing.
QString note_text(const std::vector<Figure_Note>& notes, const std::string& key) {
  for (const Figure_Note& note : notes) {
    if (note.key == key) {
      return QString::fromStdString(note.text);
    }
  }
  return {};
}

std::optional<QString> encode_pdf(QByteArray& bytes, const Saved_Picture& picture,
                                  double dots_per_inch) {
  const QRect& area = picture.area;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  // The writer counts whole dots per inch; the painter makes up the difference.
  const int resolution = std::max(1, static_cast<int>(std::lround(dots_per_inch)));
  writer.setResolution(resolution);
  writer.setPageSize(QPageSize(QSizeF(area.width() / dots_per_inch, area.height() / dots_per_inch),
                               QPageSize::Inch, QString(), QPageSize::ExactMatch));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  // The document information holds a title and a creator: the title names the parameters,
  // the creator the program.
  QStringList parameters;
  for (const Figure_Note& note : picture.notes) {
    if (note.key != "Software") {
      parameters.append(QString::fromStdString(note.key + ": " + note.text));
    }
  }
  writer.setTitle(parameters.isEmpty()
                      ? picture.title
                      : picture.title + "; " + parameters.join(QStringLiteral("; ")));
  writer.setCreator(note_text(picture.notes, "Software"));
  QPainter painter;
  if (!painter.begin(&writer)) {
    return QStringLiteral("the PDF writer could not start");
  }
  painter.scale(resolution / dots_per_inch, resolution / dots_per_inch);
  paint_area(painter, picture);
  if (!painter.end()) {
    return QStringLiteral("the PDF writer failed");
  }
  return std::nullopt;
}

// Why the target cannot be replaced by a file: it is there and is not a regular file (or a link
// to one). Such a target is left as it is.
std::optional<QString> target_refusal(const QString& path) {
  std::error_code error;
  const std::filesystem::file_status status =
      std::filesystem::status(std::filesystem::path(path.toStdString()), error);
  if (error || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) {
    return std::nullopt;
  }
  QString kind = QStringLiteral("not a regular file");
  switch (status.type()) {
    case std::filesystem::file_type::directory:
      kind = QStringLiteral("a folder");
      break;
    case std::filesystem::file_type::fifo:
      kind = QStringLiteral("a FIFO (named pipe)");
      break;
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
      kind = QStringLiteral("a device");
      break;
    case std::filesystem::file_type::socket:
      kind = QStringLiteral("a socket");
      break;
    default:
      break;
  }
  return QStringLiteral("it is %1, not a regular file, and is left as it is").arg(kind);
}

}  // namespace

Save_Outcome save_failure(const QString& path, const QString& reason) {
  return {false,
          QStringLiteral("Cannot save \"%1\": %2").arg(QDir::toNativeSeparators(path), reason)};
}

QRect saved_area(const Figure& figure, double dots_per_inch) {
  const QRectF bounds = drawn_bounds(figure, dots_per_inch);
  if (bounds.isEmpty()) {
    return {};
  }
  const double margin = save_margin_in * dots_per_inch;
  const double left = std::floor(bounds.left() - margin);
  const double top = std::floor(bounds.top() - margin);
  const double right = std::ceil(bounds.right() + margin);
  const double bottom = std::ceil(bounds.bottom() + margin);
  if (!(right - left <= max_side) || !(bottom - top <= max_side) ||
      !(std::fabs(left) <= max_side) || !(std::fabs(top) <= max_side)) {
    return {};
  }
  return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
               static_cast<int>(bottom - top));
}

Save_Outcome save_figure(const Figure& figure, const QString& path, double dots_per_inch) {
  if (!std::isfinite(dots_per_inch) || !(dots_per_inch > 0.0)) {
    return save_failure(
        path, QStringLiteral("the resolution %1 dpi is not a positive number").arg(dots_per_inch));
  }
  Saved_Picture picture;
  picture.area = saved_area(figure, dots_per_inch);
  if (picture.area.isEmpty()) {
    // The extension is checked first, as for any picture.
    if (const Save_Outcome refused = check_picture_path(path); !refused.ok) {
      return refused;
    }
    return save_failure(
        path, drawn_bounds(figure, dots_per_inch).isEmpty()
                  ? QStringLiteral("the figure has nothing to draw")
                  : QStringLiteral("the picture is too large at %1 dpi").arg(dots_per_inch));
  }
  picture.paint = [&figure, dots_per_inch](QPainter& painter) {
    paint_figure(painter, figure, dots_per_inch);
  };
  picture.notes = figure.notes;
  picture.title = QStringLiteral("Electron diffraction pattern");
  return save_picture(picture, path, dots_per_inch);
}

Save_Outcome check_picture_path(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix.isEmpty()) {
    return save_failure(path,
                        QStringLiteral("the name has no extension that names an image format"));
  }
  if (!writer_for(suffix)) {
    return save_failure(path,
                        QStringLiteral("there is no writer for the extension \".%1\"").arg(suffix));
  }
  return {true, {}};
}

Save_Outcome save_picture(const Saved_Picture& picture, const QString& path, double dots_per_inch) {
  if (!std::isfinite(dots_per_inch) || !(dots_per_inch > 0.0)) {
    return save_failure(
        path, QStringLiteral("the resolution %1 dpi is not a positive number").arg(dots_per_inch));
  }
  if (const Save_Outcome refused = check_picture_path(path); !refused.ok) {
    return refused;
  }
  const std::optional<Writer_Choice> choice = writer_for(QFileInfo(path).suffix().toLower());
  if (picture.area.isEmpty() || !picture.paint) {
    return save_failure(path, QStringLiteral("the picture has nothing to draw"));
  }

  if (const std::optional<QString> refusal = target_refusal(path)) {
    return save_failure(path, *refusal);
  }

  QByteArray bytes;
  std::optional<QString> error;
  switch (choice->kind) {
    case Writer_Kind::Raster:
      error = encode_raster(bytes, choice->format, picture, dots_per_inch);
      break;
    case Writer_Kind::Svg:
      error = encode_svg(bytes, picture, dots_per_inch);
      break;
    case Writer_Kind::Pdf:
      error = encode_pdf(bytes, picture, dots_per_inch);
      break;
  }
  if (error) {
    return save_failure(path, *error);
  }

  // Written beside the target and renamed over it only when every byte is on its way to the
  // disk: a short write (a full disk, a file-size limit) cancels the file, and the target stays.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    return save_failure(path,
                        file_reason(file, QStringLiteral("the file cannot be created there")));
  }
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    const QString reason =
        file_reason(file, QStringLiteral("only part of the file could be written (is the disk "
                                         "full or a file-size limit reached?)"));
    file.cancelWriting();
    return save_failure(path, reason);
  }
  if (!file.commit()) {
    return save_failure(path,
                        file_reason(file, QStringLiteral("the finished file could not take the "
                                                         "place of the target")));
  }
  return {true, {}};
}

}  // namespace orlenta
