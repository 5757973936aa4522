/*
 * Builds validated float images from converted values or from raw buffers. from_raw checks the
 * size, stride and buffer length before it allocates or reads, converts row by row and hands the
 * result to from_values, where the value checks and the range and mean are done once for both
 * routes. Failures come back as a Result with a message, so a caller gets either a complete image
 * or none.
 */
#include "image/pattern_image.h"

#include "image/pixel_conversion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace orlenta {

std::string_view pixel_type_name(Pixel_Type type) {
  switch (type) {
    case Pixel_Type::int8:
      return "int8";
    case Pixel_Type::uint8:
      return "uint8";
    case Pixel_Type::int16:
      return "int16";
    case Pixel_Type::uint16:
      return "uint16";
    case Pixel_Type::int32:
      return "int32";
    case Pixel_Type::uint32:
      return "uint32";
    case Pixel_Type::float32:
      return "float32";
    case Pixel_Type::float64:
      return "float64";
    case Pixel_Type::rgb8:
      return "rgb8";
    case Pixel_Type::rgb16:
      return "rgb16";
  }
  // Reached only by a value outside the enumerators. With no default label, compilers that warn
  // about unhandled enumerators will point here when a type is added.
  return "unknown";
}

// from_raw derives row lengths and the needed buffer size from this, so a new type needs its
// packed size here, all channels included.
std::size_t pixel_type_bytes(Pixel_Type type) {
  switch (type) {
    case Pixel_Type::int8:
    case Pixel_Type::uint8:
      return 1;
    case Pixel_Type::int16:
    case Pixel_Type::uint16:
      return 2;
    case Pixel_Type::int32:
    case Pixel_Type::uint32:
    case Pixel_Type::float32:
      return 4;
    case Pixel_Type::float64:
      return 8;
    case Pixel_Type::rgb8:
      return 3;
    case Pixel_Type::rgb16:
      return 6;
  }
  return 1;
}

Status check_image_size(std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1) {
    return failure("the image has no pixels (" + std::to_string(width) + " x " +
                   std::to_string(height) + ")");
  }
  // At the limit an image has 16384 x 16384 = 268,435,456 pixels, or 1 GiB as float.
  if (width > max_image_side_px || height > max_image_side_px) {
    return failure("the image is too large (" + std::to_string(width) + " x " +
                   std::to_string(height) + "; at most " + std::to_string(max_image_side_px) +
                   " pixels a side)");
  }
  return {};
}

Result<Pattern_Image> Pattern_Image::from_values(int width, int height, Pixel_Type stored_as,
                                                 std::vector<float> values,
                                                 std::optional<Pixel_Calibration> calibration) {
  // Must come first: it rules out negative sides before the casts below and ensures at least one
  // pixel for front() and the mean.
  if (Status size = check_image_size(width, height); !size) {
    return failure(size.error());
  }
  if (values.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return failure("the pixel count does not match the size " + std::to_string(width) + " x " +
                   std::to_string(height));
  }
  Pattern_Image image;
  image.width_ = width;
  image.height_ = height;
  image.pixel_type_ = stored_as;
  image.calibration_ = std::move(calibration);
  image.values_ = std::move(values);

  // Seeded from the first pixel, not 0, so an image wholly above or below zero gets its true
  // range. A non-finite seed is refused on the loop's first turn.
  float low = image.values_.front();
  float high = low;
  double sum = 0.0;
  for (float v : image.values_) {
    if (!std::isfinite(v)) {
      return failure("the image holds a pixel that is not a finite number");
    }
    low = std::min(low, v);
    high = std::max(high, v);
    // Summed in double, since a float total stops registering steps of 1 at 2^24, soon reached by
    // a large image.
    sum += static_cast<double>(v);
  }
  image.min_ = low;
  image.max_ = high;
  image.mean_ = sum / static_cast<double>(image.values_.size());
  return image;
}

Result<Pattern_Image> Pattern_Image::from_raw(int width, int height, Pixel_Type type,
                                              std::span<const std::byte> pixels,
                                              std::size_t row_stride_bytes,
                                              std::optional<Pixel_Calibration> calibration) {
  if (Status size = check_image_size(width, height); !size) {
    return failure(size.error());
  }
  const std::size_t bytes = pixel_type_bytes(type);
  const std::size_t row_bytes = static_cast<std::size_t>(width) * bytes;
  const std::size_t stride = row_stride_bytes == 0 ? row_bytes : row_stride_bytes;
  // A shorter stride would make rows overlap.
  if (stride < row_bytes) {
    return failure("the row stride is shorter than a row");
  }
  // The last row needs no padding: two rows of three uint16 pixels with stride 8 need 8 + 6 = 14
  // bytes, not 16.
  const std::size_t needed = stride * static_cast<std::size_t>(height - 1) + row_bytes;
  if (pixels.size() < needed) {
    return failure("the pixel buffer is shorter than the image (" + std::to_string(pixels.size()) +
                   " bytes, " + std::to_string(needed) + " needed)");
  }
  std::vector<float> values(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // The flag follows the host's byte order, as the buffer is in native order.
  const Pixel_Layout layout{type, std::endian::native == std::endian::big, bytes};
  // Source rows lie a stride apart while the output rows are packed, so padding is dropped here.
  for (int y = 0; y < height; ++y) {
    convert_pixels(layout, pixels.data() + static_cast<std::size_t>(y) * stride,
                   static_cast<std::size_t>(width),
                   values.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width));
  }
  return from_values(width, height, type, std::move(values), std::move(calibration));
}

}  // namespace orlenta
