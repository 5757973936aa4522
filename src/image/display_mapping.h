// How pixel values of a recorded pattern become grey levels: limits and curve.
#pragma once

#include <cstdint>
#include <vector>

#include "image/pattern_image.h"

namespace orlenta {

// The pixel values shown as black (low) and white (high).
struct Display_Limits {
  double low = 0.0;
  double high = 1.0;
};

// Limits at the given percentiles of the pixel values (0.5 % and 99.5 % by default), read from
// a histogram of 65536 bins over the value range, exact for 16-bit data. A flat image gives
// low == high.
Display_Limits auto_contrast(const Pattern_Image& image, double low_percent = 0.5,
                             double high_percent = 99.5);

// How a value between the limits becomes a grey level. The direct beam outshines the
// reflections by orders of magnitude, so a logarithmic or gamma curve shows both.
enum class Display_Curve { linear, logarithmic, gamma };

struct Display_Mapping {
  Display_Limits limits;
  Display_Curve curve = Display_Curve::logarithmic;
  double gamma = 0.5;         // exponent of the gamma curve, grey = t^gamma
  double log_range = 1000.0;  // logarithmic: grey = log(1 + range t) / log(1 + range)
};

// The grey level 0..255 of one value; t = (value - low) / (high - low) clamped to 0..1.
std::uint8_t display_grey(double value, const Display_Mapping& mapping);

// The grey levels of every pixel, row-major like the image, through a table of the curve.
std::vector<std::uint8_t> display_greys(const Pattern_Image& image, const Display_Mapping& mapping);

}  // namespace orlenta
