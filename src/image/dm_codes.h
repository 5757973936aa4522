// Codes of Gatan Digital Micrograph (DM3, DM4) files, shared by the reader and the writer.
#pragma once

#include <cstddef>
#include <cstdint>

// The codes of Gatan Digital Micrograph files (DM3: version 3, 4-byte big-endian counts;
// DM4: version 4, 8-byte counts), shared by the reader and the writer.
namespace orlenta::dm {

// Kinds of entries in a tag group.
inline constexpr std::uint8_t entry_group = 20;
inline constexpr std::uint8_t entry_data = 21;

// The marker that opens every data entry.
inline constexpr char data_marker[] = "%%%%";

// Element types of data entries.
namespace element {
inline constexpr std::uint64_t int16 = 2;
inline constexpr std::uint64_t int32 = 3;
inline constexpr std::uint64_t uint16 = 4;
inline constexpr std::uint64_t uint32 = 5;
inline constexpr std::uint64_t float32 = 6;
inline constexpr std::uint64_t float64 = 7;
inline constexpr std::uint64_t boolean = 8;
inline constexpr std::uint64_t int8 = 9;
inline constexpr std::uint64_t uint8 = 10;
inline constexpr std::uint64_t int64 = 11;
inline constexpr std::uint64_t uint64 = 12;
inline constexpr std::uint64_t structure = 15;
inline constexpr std::uint64_t string = 18;
inline constexpr std::uint64_t array = 20;
}  // namespace element

// The bytes of one value of a simple element type; 0 for a type that is not simple.
constexpr std::size_t element_bytes(std::uint64_t type) {
  switch (type) {
    case element::boolean:
    case element::int8:
    case element::uint8:
      return 1;
    case element::int16:
    case element::uint16:
      return 2;
    case element::int32:
    case element::uint32:
    case element::float32:
      return 4;
    case element::float64:
    case element::int64:
    case element::uint64:
      return 8;
    default:
      return 0;
  }
}

// The image's own pixel-type codes (the DataType entry of ImageData).
namespace image_type {
inline constexpr std::int64_t int16 = 1;
inline constexpr std::int64_t float32 = 2;
inline constexpr std::int64_t complex64 = 3;
inline constexpr std::int64_t packed_complex = 5;
inline constexpr std::int64_t uint8 = 6;
inline constexpr std::int64_t int32 = 7;
inline constexpr std::int64_t rgb = 8;  // four bytes a pixel
inline constexpr std::int64_t int8 = 9;
inline constexpr std::int64_t uint16 = 10;
inline constexpr std::int64_t uint32 = 11;
inline constexpr std::int64_t float64 = 12;
inline constexpr std::int64_t complex128 = 13;
inline constexpr std::int64_t binary = 14;
inline constexpr std::int64_t rgba = 23;  // four bytes a pixel
}  // namespace image_type

// The header: version, length of the rest, byte order of the values (1: little-endian).
inline constexpr std::uint32_t version_dm3 = 3;
inline constexpr std::uint32_t version_dm4 = 4;
inline constexpr std::uint32_t little_endian_flag = 1;

}  // namespace orlenta::dm
