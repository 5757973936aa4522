/*
 * Loads pattern images from disk and converts Qt images into Pattern_Image. The first bytes of a
 * file, not its extension, decide the route: TIFF and DM files go to the project's own reader, the
 * rest through QImageReader and the format conversion. Failures while opening a file are reworded
 * to name it without its directory.
 */
#include "display/qt_pattern_image.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <cstddef>
#include <span>

#include "image/dm_reader.h"
#include "image/read_pattern_image.h"
#include "image/tiff_io.h"

namespace orlenta {

namespace {

// Enough of the start of a file to tell TIFF and DM apart from the rest.
constexpr qint64 signature_bytes = 16;

Result<Pattern_Image> packed(const QImage& image, Pixel_Type type) {
  const auto* bits = reinterpret_cast<const std::byte*>(image.constBits());
  const std::span<const std::byte> pixels(bits, static_cast<std::size_t>(image.sizeInBytes()));
  // Qt pads each scan line to a multiple of 4 bytes, so the line length goes along as the stride:
  // an RGB888 row 5 pixels wide holds 15 bytes but takes 16.
  return Pattern_Image::from_raw(image.width(), image.height(), type, pixels,
                                 static_cast<std::size_t>(image.bytesPerLine()));
}

Failure named(const QString& path, const std::string& reason) {
  return failure("Cannot open " + QFileInfo(path).fileName().toStdString() + ": " + reason);
}

}  // namespace

Result<Pattern_Image> pattern_image_from_qimage(const QImage& image) {
  if (image.isNull()) {
    return failure("the image is empty");
  }
  if (Status size = check_image_size(image.width(), image.height()); !size) {
    return failure(size.error());
  }
  switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Indexed8:
      if (image.isGrayscale()) {
        // The conversion turns palette indices into grey levels, which need not be equal. Indexed
        // images with colours leave the switch and become RGB.
        return packed(image.convertToFormat(QImage::Format_Grayscale8), Pixel_Type::uint8);
      }
      break;
    case QImage::Format_Grayscale16:
      return packed(image, Pixel_Type::uint16);
    default:
      break;
  }
  return packed(image.convertToFormat(QImage::Format_RGB888), Pixel_Type::rgb8);
}

Result<Pattern_Image> open_pattern_image(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return named(path, file.errorString().toStdString());
  }
  const QByteArray start = file.read(signature_bytes);
  file.close();
  // A file shorter than the signature gives a shorter span, since the size is that of the bytes
  // read.
  const std::span<const std::byte> head(reinterpret_cast<const std::byte*>(start.constData()),
                                        static_cast<std::size_t>(start.size()));
  if (looks_like_tiff(head) || looks_like_dm(head)) {
    Result<Pattern_Image> image = read_pattern_image_file(QFile::encodeName(path).toStdString());
    if (!image) {
      return named(path, image.error());
    }
    return image;
  }
  QImageReader reader(path);
  // Dimensions are checked before the pixels are decoded, so a lying header allocates nothing.
  const QSize size = reader.size();
  // Some formats give no size before decoding; then the check inside pattern_image_from_qimage is
  // the one that applies.
  if (size.isValid()) {
    if (Status checked = check_image_size(size.width(), size.height()); !checked) {
      return named(path, checked.error());
    }
  }
  const QImage image = reader.read();
  if (image.isNull()) {
    return named(path, reader.errorString().toStdString());
  }
  Result<Pattern_Image> converted = pattern_image_from_qimage(image);
  if (!converted) {
    return named(path, converted.error());
  }
  return converted;
}

}  // namespace orlenta
