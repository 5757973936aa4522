/*
 * Turns stored pixels of ten types into float values, one run of pixels at a time. convert_pixels
 * works out the byte order and the step once, then hands the whole run to a loop instantiated for
 * the stored type. Both loops fetch their numbers through load, which deals with alignment and
 * byte order, so the loops deal with the step and the arithmetic alone.
 */
#include "image/pixel_conversion.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace orlenta {

namespace {

// Luminance weights of ITU-R BT.601, the usual grey value of a colour pixel.
constexpr float red_weight = 0.299F;
constexpr float green_weight = 0.587F;
constexpr float blue_weight = 0.114F;

// Copies through a byte buffer because `at` may have any alignment; reading through a cast pointer
// would need an aligned address.
template <typename T>
T load(const std::byte* at, bool swap) {
  std::byte bytes[sizeof(T)];
  std::memcpy(bytes, at, sizeof(T));
  if (swap) {
    std::reverse(bytes, bytes + sizeof(T));
  }
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

template <typename T>
void convert_scalar(const std::byte* in, std::size_t step, bool swap, std::size_t count,
                    float* out) {
  // The test stands outside the loops so that each passes a constant to load and does not branch
  // per pixel.
  if (swap) {
    for (std::size_t i = 0; i < count; ++i, in += step) {
      out[i] = static_cast<float>(load<T>(in, true));
    }
  } else {
    for (std::size_t i = 0; i < count; ++i, in += step) {
      out[i] = static_cast<float>(load<T>(in, false));
    }
  }
}

// Expects three consecutive values of T, red first. The step may be larger than 3 * sizeof(T), and
// the bytes in between are skipped. The weights add up to 1, so a grey pixel keeps its value up to
// rounding, while 8-bit pure red (255, 0, 0) gives about 76.2.
template <typename T>
void convert_rgb(const std::byte* in, std::size_t step, bool swap, std::size_t count, float* out) {
  for (std::size_t i = 0; i < count; ++i, in += step) {
    const float r = static_cast<float>(load<T>(in, swap));
    const float g = static_cast<float>(load<T>(in + sizeof(T), swap));
    const float b = static_cast<float>(load<T>(in + 2 * sizeof(T), swap));
    out[i] = red_weight * r + green_weight * g + blue_weight * b;
  }
}

}  // namespace

std::size_t pixel_step(const Pixel_Layout& layout) {
  return layout.pixel_step_bytes != 0 ? layout.pixel_step_bytes : pixel_type_bytes(layout.type);
}

void convert_pixels(const Pixel_Layout& layout, const std::byte* in, std::size_t count,
                    float* out) {
  // Bytes are reversed when the stored order differs from the machine's: big-endian data on a
  // little-endian machine gives true != false, so swap.
  const bool swap = layout.big_endian != (std::endian::native == std::endian::big);
  const std::size_t step = pixel_step(layout);
  switch (layout.type) {
    // One-byte values have no byte order, hence the constant false here and for rgb8.
    case Pixel_Type::int8:
      return convert_scalar<std::int8_t>(in, step, false, count, out);
    case Pixel_Type::uint8:
      return convert_scalar<std::uint8_t>(in, step, false, count, out);
    case Pixel_Type::int16:
      return convert_scalar<std::int16_t>(in, step, swap, count, out);
    case Pixel_Type::uint16:
      return convert_scalar<std::uint16_t>(in, step, swap, count, out);
    // A float holds integers exactly up to 2^24, so larger 32-bit counts are rounded: 16777217
    // becomes 16777216.
    case Pixel_Type::int32:
      return convert_scalar<std::int32_t>(in, step, swap, count, out);
    case Pixel_Type::uint32:
      return convert_scalar<std::uint32_t>(in, step, swap, count, out);
    case Pixel_Type::float32:
      return convert_scalar<float>(in, step, swap, count, out);
    case Pixel_Type::float64:
      return convert_scalar<double>(in, step, swap, count, out);
    case Pixel_Type::rgb8:
      return convert_rgb<std::uint8_t>(in, step, false, count, out);
    case Pixel_Type::rgb16:
      return convert_rgb<std::uint16_t>(in, step, swap, count, out);
  }
}

}  // namespace orlenta
