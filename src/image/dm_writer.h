#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "control/result.h"
#include "image/pattern_image.h"

namespace orlenta {

enum class Dm_Version { dm3, dm4 };

// What to write: pixels of `type` in native byte order, tightly packed rows (rgb8: three bytes
// a pixel, written as DM's four-byte colour pixels).
struct Dm_Image {
  int width = 0;
  int height = 0;
  Pixel_Type type = Pixel_Type::uint16;
  std::span<const std::byte> pixels;
  std::optional<Pixel_Calibration> calibration;
};

// The side of the blank thumbnail written before the image, in pixels.
inline constexpr int dm_thumbnail_side_px = 4;

struct Dm_Write_Options {
  Dm_Version version = Dm_Version::dm3;
  bool big_endian_values = false;  // DM writes little-endian; big-endian files exist too
  bool thumbnail = true;           // a small first image, as the microscope software writes
};

// A DM3 or DM4 file holding `image` (and a thumbnail), with the tag groups the reader looks
// for and a few unrelated tags (text, structures, arrays of structures) around them. rgb16 has
// no DM type and is refused, as is a buffer that does not match the size.
Result<std::vector<std::byte>> write_dm(const Dm_Image& image, const Dm_Write_Options& options);

}  // namespace orlenta
