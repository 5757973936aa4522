/*
 * Finds display limits from the pixel values and turns values into grey levels. Both grey
 * functions scale a value to a fraction between the limits and put it through the same curve: one
 * computes it directly, the other looks it up in a table built once per call. A change to the
 * scaling or to the flat case has to be made in both.
 */
#include "image/display_mapping.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace orlenta {

namespace {

constexpr std::size_t histogram_bins = 65536;
constexpr std::size_t curve_table_size = 65536;
constexpr double grey_levels = 255.0;

double curve(double t, const Display_Mapping& mapping) {
  switch (mapping.curve) {
    case Display_Curve::linear:
      return t;
    case Display_Curve::logarithmic:
      // A range of 0 would divide 0 by 0, so a range that is not positive falls back to the linear
      // curve.
      return mapping.log_range > 0
                 ? std::log1p(mapping.log_range * t) / std::log1p(mapping.log_range)
                 : t;
    case Display_Curve::gamma:
      return mapping.gamma > 0 ? std::pow(t, mapping.gamma) : t;
  }
  return t;
}

double fraction(double value, const Display_Limits& limits) {
  const double span = limits.high - limits.low;
  // Limits without a span make a step: values above low are white, the rest black.
  if (!(span > 0)) {
    return value > limits.low ? 1.0 : 0.0;
  }
  return std::clamp((value - limits.low) / span, 0.0, 1.0);
}

}  // namespace

Display_Limits auto_contrast(const Pattern_Image& image, double low_percent, double high_percent) {
  const double low = image.min();
  const double high = image.max();
  if (image.values().empty() || !(high > low)) {
    return {low, low};
  }
  // Whole-number pixels of a range up to 16 bits get one bin per value, so the limits are
  // values that occur.
  const Pixel_Type type = image.pixel_type();
  const bool whole = type != Pixel_Type::float32 && type != Pixel_Type::float64 &&
                     type != Pixel_Type::rgb8 && type != Pixel_Type::rgb16;
  // Whole values from 10 to 200 get 191 bins, and per_bin is then exactly 1.
  const std::size_t bins = whole && high - low < static_cast<double>(histogram_bins)
                               ? static_cast<std::size_t>(high - low) + 1
                               : histogram_bins;
  std::vector<std::uint32_t> counts(bins, 0);
  // Scaled by bins - 1, so that the highest pixel falls into the last bin and not one past it.
  const double per_bin = static_cast<double>(bins - 1) / (high - low);
  for (float v : image.values()) {
    ++counts[static_cast<std::size_t>((static_cast<double>(v) - low) * per_bin)];
  }
  const double total = static_cast<double>(image.values().size());
  const auto value_at = [&](double percent) {
    // For the pixels 0, 0, 0, 10 and 50 percent, two pixels are wanted; bin 0 already holds three,
    // so the limit is 0.
    const double wanted = std::clamp(percent, 0.0, 100.0) / 100.0 * total;
    double seen = 0;
    for (std::size_t bin = 0; bin < bins; ++bin) {
      seen += counts[bin];
      if (seen >= wanted && counts[bin] > 0) {
        return low + static_cast<double>(bin) / per_bin;
      }
    }
    return high;
  };
  return {value_at(low_percent), value_at(high_percent)};
}

std::uint8_t display_grey(double value, const Display_Mapping& mapping) {
  return static_cast<std::uint8_t>(
      std::lround(grey_levels * curve(fraction(value, mapping.limits), mapping)));
}

std::vector<std::uint8_t> display_greys(const Pattern_Image& image,
                                        const Display_Mapping& mapping) {
  std::vector<std::uint8_t> table(curve_table_size);
  for (std::size_t i = 0; i < curve_table_size; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(curve_table_size - 1);
    table[i] = static_cast<std::uint8_t>(std::lround(grey_levels * curve(t, mapping)));
  }
  std::vector<std::uint8_t> greys(image.values().size());
  const double span = mapping.limits.high - mapping.limits.low;
  // Zero marks limits without a span and avoids the division; the lambda then makes the same step
  // as fraction().
  const double per_entry = span > 0 ? static_cast<double>(curve_table_size - 1) / span : 0.0;
  const double low = mapping.limits.low;
  const std::uint8_t above = table.back();
  const std::uint8_t below = table.front();
  // Rounding by adding a half: the fraction is never negative here.
  std::transform(image.values().begin(), image.values().end(), greys.begin(), [&](float v) {
    const double position = (static_cast<double>(v) - low) * per_entry;
    if (span > 0 && position <= 0) {
      return below;
    }
    // Positions at or past the last entry are settled before the cast below, which would otherwise
    // index outside the table.
    if (!(span > 0) || position >= static_cast<double>(curve_table_size - 1)) {
      return static_cast<double>(v) > low ? above : below;
    }
    return table[static_cast<std::size_t>(position + 0.5)];
  });
  return greys;
}

}  // namespace orlenta
