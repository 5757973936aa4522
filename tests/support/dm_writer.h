// Writing DM3/DM4 files laid out as the microscope software writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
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

// Other data the microscope software keeps in the image list: its sides (one to three), its DM
// pixel type (dm::image_type) and the element type of its Data array (dm::element; complex
// values are stored as pairs of that element), the values in native byte order, the units of
// each axis, and the Format of its acquisition tags ("Spectrum", "Spectrum image"; empty:
// none).
struct Dm_Record {
  std::string name;
  std::vector<std::uint32_t> sides;
  std::int64_t type_code = 0;
  std::uint64_t element = 0;
  bool complex = false;
  std::vector<std::byte> values;
  std::vector<std::string> units;
  std::string format;
};

// The side of the colour thumbnail written before the data images, in pixels: larger than the
// small images the tests write, as real thumbnails often are.
inline constexpr int dm_thumbnail_side_px = 32;

struct Dm_Write_Options {
  Dm_Version version = Dm_Version::dm3;
  bool big_endian_values = false;    // DM writes little-endian; big-endian files exist too
  bool thumbnail = true;             // the colour thumbnail first, named by the Thumbnails group
  bool source_list = true;           // the image source list naming the data images
  std::vector<Dm_Record> more = {};  // data images stored after the pattern
  // The data images (0: the pattern, then `more`) in the order the source list and the
  // document name them; empty: as stored.
  std::vector<int> source_order = {};
};

// A DM3 or DM4 file holding `image`, laid out as the microscope software writes it: the root's
// tag groups in its order (document objects, image list with the thumbnail first, image source
// list, thumbnails, window and page settings), with structures, arrays of structures and text
// the reader must step over. rgb16 has no DM type and is refused, as is a buffer that does not
// match the size.
Result<std::vector<std::byte>> write_dm(const Dm_Image& image, const Dm_Write_Options& options);

}  // namespace orlenta
