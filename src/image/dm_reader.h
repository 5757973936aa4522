// Reading the data image of a Gatan Digital Micrograph file (DM3 or DM4).
#pragma once

#include <cstddef>
#include <span>

#include "base/result.h"
#include "image/pattern_image.h"

namespace orlenta {

// True when `file` starts like a DM3 or DM4 file (version 3 or 4, big-endian).
bool looks_like_dm(std::span<const std::byte> file);

// Reads the data image of a Gatan Digital Micrograph file (DM3 or DM4) held in memory: the
// first the image source list names (else the first of the image list), never a thumbnail the
// Thumbnails group names; a note says so when the file holds more. One-dimensional data,
// spectra, spectrum images, stacks and complex data are refused with the reason. The pixel
// calibration comes along when the file states one with units, with its origin. Every count,
// size and nesting depth is checked against the bytes that remain before anything is
// allocated; a damaged file gives a reason, never a crash.
Result<Pattern_Image> read_dm(std::span<const std::byte> file);

}  // namespace orlenta
