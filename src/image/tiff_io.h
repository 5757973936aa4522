// Reading and writing TIFF files held in memory.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "base/result.h"
#include "image/pattern_image.h"

namespace orlenta {

// True when `file` starts with a TIFF byte-order mark and version (classic or BigTIFF).
bool looks_like_tiff(std::span<const std::byte> file);

// Reads the first image of a TIFF file held in memory: one channel of 8, 16 or 32 bit
// integers or 32/64-bit floats, or RGB(A) of 8 or 16 bits, in strips or tiles, any compression
// libtiff decodes. The declared size is checked against the stored bytes before allocation;
// libtiff's errors become the reason and its warnings are dropped, nothing reaches stderr.
Result<Pattern_Image> read_tiff(std::span<const std::byte> file);

enum class Tiff_Compression { none, deflate };

// What to write: tightly packed rows of `type` in native byte order (not int8 nor int32-like
// types other than uint32/float32/uint8/uint16/rgb8/rgb16/float64).
struct Tiff_Image {
  int width = 0;
  int height = 0;
  Pixel_Type type = Pixel_Type::uint16;
  std::span<const std::byte> pixels;
};

// A single-image TIFF file in memory, one strip per `rows_per_strip` rows.
Result<std::vector<std::byte>> write_tiff(const Tiff_Image& image,
                                          Tiff_Compression compression = Tiff_Compression::none,
                                          int rows_per_strip = 64);

}  // namespace orlenta
