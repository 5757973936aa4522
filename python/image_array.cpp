/*
 * Carries pixels between numpy and Pattern_Image in both directions. An incoming array is
 * described to the image reader by its pixel type, row stride and byte span, after a conversion to
 * float64 if its layout or type does not fit. An outgoing image is wrapped without a copy, and the
 * array keeps it alive.
 */
#include "python/image_array.h"

#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>

namespace orlenta::python {

namespace py = pybind11;

namespace {

// The pixel type of a numpy dtype in native byte order, or nothing.
std::optional<Pixel_Type> pixel_type_of(const py::dtype& type) {
  // The reader gets raw bytes and a type without a byte order, so a byte-swapped array must not
  // match and is converted instead.
  if (type.attr("isnative").cast<bool>() == false) {
    return std::nullopt;
  }
  const char kind = type.kind();
  const py::ssize_t size = type.itemsize();
  if (kind == 'u') {
    return size == 1   ? std::optional(Pixel_Type::uint8)
           : size == 2 ? std::optional(Pixel_Type::uint16)
           : size == 4 ? std::optional(Pixel_Type::uint32)
                       : std::nullopt;
  }
  if (kind == 'i') {
    return size == 1   ? std::optional(Pixel_Type::int8)
           : size == 2 ? std::optional(Pixel_Type::int16)
           : size == 4 ? std::optional(Pixel_Type::int32)
                       : std::nullopt;
  }
  if (kind == 'f') {
    return size == 4   ? std::optional(Pixel_Type::float32)
           : size == 8 ? std::optional(Pixel_Type::float64)
                       : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::shared_ptr<const Pattern_Image> image_from_array(const py::array& pixels) {
  if (pixels.ndim() != 2) {
    throw py::value_error("expected a 2-D array of pixels, got " + std::to_string(pixels.ndim()) +
                          " dimensions");
  }
  std::optional<Pixel_Type> type = pixel_type_of(pixels.dtype());
  // Padding between rows is fine, gaps between pixels are not: a slice of every second column has
  // a column stride of twice the item size and is converted, and so is an array flipped top to
  // bottom, whose row stride is negative.
  const bool rows_in_place = type && pixels.strides(1) == pixels.itemsize() &&
                             pixels.strides(0) >= pixels.shape(1) * pixels.itemsize();
  // Any other layout or type is read as float64 rows.
  const py::array array =
      rows_in_place
          ? pixels
          : py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(pixels);
  if (!array) {
    throw py::error_already_set();
  }
  if (!rows_in_place) {
    type = Pixel_Type::float64;
  }
  const py::ssize_t height = array.shape(0);
  const py::ssize_t width = array.shape(1);
  const auto stride = static_cast<std::size_t>(array.strides(0));
  // The last row counts without its padding: 3 rows of 100 uint16 pixels at a stride of 256 span 2
  // x 256 + 200 = 712 bytes.
  const std::size_t bytes = height == 0 ? 0
                                        : stride * static_cast<std::size_t>(height - 1) +
                                              static_cast<std::size_t>(width * array.itemsize());
  const std::span<const std::byte> raw(static_cast<const std::byte*>(array.data()), bytes);
  Result<Pattern_Image> image = [&] {
    const py::gil_scoped_release unlocked;
    // Sides are capped at one past the limit before the cast to int, so a huge side cannot wrap
    // round to a small one.
    return Pattern_Image::from_raw(
        static_cast<int>(std::min<py::ssize_t>(width, max_image_side_px + 1)),
        static_cast<int>(std::min<py::ssize_t>(height, max_image_side_px + 1)), *type, raw, stride);
  }();
  if (!image) {
    throw py::value_error(image.error());
  }
  return std::make_shared<const Pattern_Image>(std::move(image.value()));
}

py::array_t<float> array_of_image(std::shared_ptr<const Pattern_Image> image) {
  // The capsule owns this heap copy of the pointer and deletes it when numpy drops the last
  // reference to the memory.
  const auto* owner = new std::shared_ptr<const Pattern_Image>(image);
  const py::capsule keep(
      owner, [](void* held) { delete static_cast<std::shared_ptr<const Pattern_Image>*>(held); });
  py::array_t<float> array(
      {static_cast<py::ssize_t>(image->height()), static_cast<py::ssize_t>(image->width())},
      image->values().data(), keep);
  // The memory belongs to a const image that others may hold, so writing through the array is
  // switched off.
  py::detail::array_proxy(array.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
  return array;
}

}  // namespace orlenta::python
