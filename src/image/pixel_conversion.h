// Converting pixels of a row in memory to float values.
#pragma once

#include <cstddef>

#include "image/pattern_image.h"

namespace orlenta {

// How the pixels of a row lie in memory: their type, their byte order, and the step from one
// pixel to the next (0: the packed size of the type; DM colour pixels carry a fourth byte).
struct Pixel_Layout {
  Pixel_Type type = Pixel_Type::uint8;
  bool big_endian = false;
  std::size_t pixel_step_bytes = 0;
};

// The bytes one pixel of `layout` occupies.
std::size_t pixel_step(const Pixel_Layout& layout);

// Converts `count` pixels starting at `in` to float values (colour pixels to their luminance).
// The caller guarantees count * pixel_step(layout) readable bytes.
void convert_pixels(const Pixel_Layout& layout, const std::byte* in, std::size_t count, float* out);

}  // namespace orlenta
