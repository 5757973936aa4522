// Sample images of every pixel type as raw bytes, TIFF and DM files, and byte patching.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "dm_writer.h"
#include "image/pattern_image.h"
#include "image/tiff_io.h"

namespace orlenta::test {

// The value of pixel (x, y) in the sample images: exact in every type (signed types get
// negative values, floats a fraction), distinct in small images; 8-bit values wrap round
// within their range.
inline double sample_value(Pixel_Type type, int x, int y) {
  const double base = 3.0 * x + 17.0 * y + 1.0;
  switch (type) {
    case Pixel_Type::int8:
      return std::fmod(base, 180.0) - 60.0;
    case Pixel_Type::uint8:
    case Pixel_Type::rgb8:
      return std::fmod(base, 250.0);
    case Pixel_Type::int16:
    case Pixel_Type::int32:
      return base - 60.0;
    case Pixel_Type::float32:
    case Pixel_Type::float64:
      return base * 0.25 - 10.0;
    default:
      return base;
  }
}

template <typename T>
void append(std::vector<std::byte>& out, T value) {
  std::byte bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

// The packed native bytes of a width x height sample image of `type`; colour pixels carry
// (v, v + 1, v + 2) for the sample value v.
inline std::vector<std::byte> sample_pixels(Pixel_Type type, int width, int height) {
  std::vector<std::byte> out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double v = sample_value(type, x, y);
      switch (type) {
        case Pixel_Type::int8:
          append(out, static_cast<std::int8_t>(v));
          break;
        case Pixel_Type::uint8:
          append(out, static_cast<std::uint8_t>(v));
          break;
        case Pixel_Type::int16:
          append(out, static_cast<std::int16_t>(v));
          break;
        case Pixel_Type::uint16:
          append(out, static_cast<std::uint16_t>(v));
          break;
        case Pixel_Type::int32:
          append(out, static_cast<std::int32_t>(v));
          break;
        case Pixel_Type::uint32:
          append(out, static_cast<std::uint32_t>(v));
          break;
        case Pixel_Type::float32:
          append(out, static_cast<float>(v));
          break;
        case Pixel_Type::float64:
          append(out, v);
          break;
        case Pixel_Type::rgb8:
          for (int c = 0; c < 3; ++c) {
            append(out, static_cast<std::uint8_t>(v + c));
          }
          break;
        case Pixel_Type::rgb16:
          for (int c = 0; c < 3; ++c) {
            append(out, static_cast<std::uint16_t>(v + c));
          }
          break;
      }
    }
  }
  return out;
}

// The grey value the reader gives a sample pixel: colour as its luminance.
inline double sample_grey(Pixel_Type type, int x, int y) {
  const double v = sample_value(type, x, y);
  if (type == Pixel_Type::rgb8 || type == Pixel_Type::rgb16) {
    return 0.299 * v + 0.587 * (v + 1) + 0.114 * (v + 2);
  }
  return v;
}

inline std::vector<std::byte> sample_dm(Pixel_Type type, int width, int height,
                                        Dm_Write_Options options = {},
                                        std::optional<Pixel_Calibration> calibration = {}) {
  const std::vector<std::byte> pixels = sample_pixels(type, width, height);
  return write_dm({width, height, type, pixels, std::move(calibration)}, options).value();
}

inline std::vector<std::byte> sample_tiff(Pixel_Type type, int width, int height,
                                          Tiff_Compression compression = Tiff_Compression::none,
                                          int rows_per_strip = 64) {
  const std::vector<std::byte> pixels = sample_pixels(type, width, height);
  return write_tiff({width, height, type, pixels}, compression, rows_per_strip).value();
}

// The position just after the last occurrence of `label` in `file`.
inline std::size_t after_last(const std::vector<std::byte>& file, std::string_view label) {
  for (std::size_t i = file.size() - label.size(); i-- > 0;) {
    if (std::memcmp(file.data() + i, label.data(), label.size()) == 0) {
      return i + label.size();
    }
  }
  return 0;
}

inline void put_big(std::vector<std::byte>& file, std::size_t at, std::uint64_t value,
                    std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) {
    file[at + i] = static_cast<std::byte>((value >> (8 * (bytes - 1 - i))) & 0xFF);
  }
}

inline void put_little(std::vector<std::byte>& file, std::size_t at, std::uint64_t value,
                       std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) {
    file[at + i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
  }
}

}  // namespace orlenta::test
