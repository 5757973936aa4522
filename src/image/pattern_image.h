// Recorded pattern: pixel values as float, the stored pixel type and the pixel calibration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace orlenta {

// How the pixels were stored in the file or buffer the image came from.
enum class Pixel_Type { int8, uint8, int16, uint16, int32, uint32, float32, float64, rgb8, rgb16 };

// The name of a pixel type as the tools print it: "uint16", "float32", "rgb8".
std::string_view pixel_type_name(Pixel_Type type);

// The size in bytes of one pixel of `type` as packed in a raw buffer (rgb8: 3, rgb16: 6).
std::size_t pixel_type_bytes(Pixel_Type type);

// Where a file puts the zero of its calibrated axes, in pixels (the centre of pixel 0 at 0):
// for a diffraction pattern the file's idea of the direct beam, a hint that may lie off the
// image.
struct Calibration_Origin {
  double x_px = 0.0;
  double y_px = 0.0;
  friend bool operator==(const Calibration_Origin&, const Calibration_Origin&) = default;
};

// The pixel size a file states: the step between neighbouring pixels in `units` as stored
// (for a diffraction pattern usually "1/nm"; for an image "nm"), x along a row, y down a column,
// and the origin when the file states one.
struct Pixel_Calibration {
  double scale_x = 0.0;
  double scale_y = 0.0;
  std::string units;
  std::optional<Calibration_Origin> origin = std::nullopt;
  friend bool operator==(const Pixel_Calibration&, const Pixel_Calibration&) = default;
};

// The largest image accepted on either side, in pixels: larger declarations are refused
// before anything is allocated.
inline constexpr std::int64_t max_image_side_px = 16384;

// A recorded pattern: its size, the type its pixels were stored in, the values as float for
// analysis (row-major, row 0 at the top; colour pixels as their luminance
// 0.299 R + 0.587 G + 0.114 B), the calibration when the source had one, and the value range.
class Pattern_Image {
 public:
  Pattern_Image() = default;

  // Takes values already converted; refuses sizes outside 1..max_image_side_px or a value
  // count that is not width * height.
  static Result<Pattern_Image> from_values(int width, int height, Pixel_Type stored_as,
                                           std::vector<float> values,
                                           std::optional<Pixel_Calibration> calibration = {});

  // Converts a packed raw buffer (rows of `width` pixels of `type`, `row_stride_bytes` apart;
  // 0 means tightly packed) in native byte order. The buffer must hold every row.
  static Result<Pattern_Image> from_raw(int width, int height, Pixel_Type type,
                                        std::span<const std::byte> pixels,
                                        std::size_t row_stride_bytes = 0,
                                        std::optional<Pixel_Calibration> calibration = {});

  int width() const { return width_; }
  int height() const { return height_; }
  Pixel_Type pixel_type() const { return pixel_type_; }
  const std::vector<float>& values() const { return values_; }
  float at(int x, int y) const {
    return values_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
  }
  const std::optional<Pixel_Calibration>& calibration() const { return calibration_; }
  void set_calibration(std::optional<Pixel_Calibration> calibration) {
    calibration_ = std::move(calibration);
  }

  // What the reader chose for the user and should be told ("the file holds 2 images; ...").
  const std::vector<std::string>& notes() const { return notes_; }
  void add_note(std::string note) { notes_.push_back(std::move(note)); }

  // Over all pixels; the mean in double precision.
  double min() const { return min_; }
  double max() const { return max_; }
  double mean() const { return mean_; }

 private:
  int width_ = 0;
  int height_ = 0;
  Pixel_Type pixel_type_ = Pixel_Type::uint8;
  std::vector<float> values_;
  std::optional<Pixel_Calibration> calibration_;
  std::vector<std::string> notes_;
  double min_ = 0.0;
  double max_ = 0.0;
  double mean_ = 0.0;
};

// Refuses a declared size before allocation: both sides within 1..max_image_side_px.
Status check_image_size(std::int64_t width, std::int64_t height);

}  // namespace orlenta
