// Reading a TIFF, DM3 or DM4 file, told apart by its first bytes.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "base/result.h"
#include "image/pattern_image.h"

namespace orlenta {

// The largest file read into memory, in bytes: above the largest accepted image of 64-bit
// pixels with room for its tags.
inline constexpr std::uint64_t max_image_file_bytes = (std::uint64_t{1} << 31) + (1U << 26);

// Reads a TIFF, DM3 or DM4 file held in memory, told apart by its first bytes.
Result<Pattern_Image> read_pattern_image(std::span<const std::byte> file);

// Reads the file at `path` (TIFF, DM3 or DM4); the reason of a failure names the cause, the
// caller names the file.
Result<Pattern_Image> read_pattern_image_file(const std::string& path);

}  // namespace orlenta
