#include "figure/qt_pattern_image.h"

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

// The most bytes a pixel takes once Qt decodes it (16-bit RGBA).
constexpr qint64 decoded_bytes_per_pixel = 8;
constexpr qint64 bytes_per_mib = qint64{1} << 20;

// Qt refuses to decode images above its allocation limit (128 MiB, a colour image of about
// 5800 x 5800); while it lives, the limit admits an image of `size`, checked before against
// the largest accepted image.
class Allocation_Limit_For {
 public:
  explicit Allocation_Limit_For(QSize size) : previous_(QImageReader::allocationLimit()) {
    const qint64 needed_mib =
        qint64{size.width()} * size.height() * decoded_bytes_per_pixel / bytes_per_mib + 1;
    if (size.isValid() && previous_ != 0 && needed_mib > previous_) {
      QImageReader::setAllocationLimit(static_cast<int>(needed_mib));
    }
  }
  ~Allocation_Limit_For() { QImageReader::setAllocationLimit(previous_); }
  Allocation_Limit_For(const Allocation_Limit_For&) = delete;
  Allocation_Limit_For& operator=(const Allocation_Limit_For&) = delete;

 private:
  int previous_;
};

Result<Pattern_Image> packed(const QImage& image, Pixel_Type type) {
  const auto* bits = reinterpret_cast<const std::byte*>(image.constBits());
  const std::span<const std::byte> pixels(bits, static_cast<std::size_t>(image.sizeInBytes()));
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
  if (size.isValid()) {
    if (Status checked = check_image_size(size.width(), size.height()); !checked) {
      return named(path, checked.error());
    }
  }
  const Allocation_Limit_For limit(size);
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
