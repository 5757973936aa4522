/*
 * Reduces an image to its mean counts against true radius, and finds the rings as peaks of that
 * profile. integrate_rings fills the intensity, the pixel weights and, through clipped_background,
 * the background; find_ring_peaks needs all three and refines each peak with peak_position. Both
 * sides use the same convention, that bin b is centred at (b + 0.5) * bin_px, and must change
 * together.
 */
#include "image/ring_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace orlenta {
namespace {

// Bins with less pixel weight than this (the corners' last arcs) give no peaks.
constexpr double min_bin_pixels = 20.0;
// A peak must be the highest within this distance.
constexpr double peak_separation_px = 2.0;
// The noise is read from bins this far apart, beyond the correlation the shared pixels give
// neighbouring bins.
constexpr double noise_lag_px = 2.0;
}  // namespace

// Takes a copy because nth_element reorders it. An even number of values gives the upper of the
// two middle ones, 3 for {1, 2, 3, 4}, and an empty list gives 0.
double median_of(std::vector<double> values) {
  if (values.empty()) {
    return 0.0;
  }
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// Floating-point and colour types have no full scale here and get infinity, which lies above all
// finite values.
double full_scale_of(Pixel_Type type) {
  switch (type) {
    case Pixel_Type::int8:
      return std::numeric_limits<std::int8_t>::max();
    case Pixel_Type::uint8:
      return std::numeric_limits<std::uint8_t>::max();
    case Pixel_Type::int16:
      return std::numeric_limits<std::int16_t>::max();
    case Pixel_Type::uint16:
      return std::numeric_limits<std::uint16_t>::max();
    case Pixel_Type::int32:
      return std::numeric_limits<std::int32_t>::max();
    case Pixel_Type::uint32:
      return std::numeric_limits<std::uint32_t>::max();
    case Pixel_Type::float32:
    case Pixel_Type::float64:
    case Pixel_Type::rgb8:
    case Pixel_Type::rgb16:
      break;
  }
  return std::numeric_limits<double>::infinity();
}

Radial_Profile integrate_rings(const Pattern_Image& image, const Ring_Ellipse& ellipse,
                               const Profile_Options& options) {
  Radial_Profile profile;
  profile.bin_px = options.bin_px;
  const double right = image.width() - 1.0;
  const double bottom = image.height() - 1.0;
  // The radius grows along any line away from the centre, so its largest value over the image is
  // at a corner. The two extra bins make room for the upper share of the farthest pixel.
  const double farthest =
      std::max({ellipse.radius_px(0, 0), ellipse.radius_px(right, 0), ellipse.radius_px(0, bottom),
                ellipse.radius_px(right, bottom)});
  const auto bins = static_cast<std::size_t>(std::ceil(farthest / options.bin_px)) + 2;
  std::vector<double> sum(bins, 0.0);
  profile.pixels.assign(bins, 0.0);
  const double per_bin = 1.0 / options.bin_px;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const double value = image.at(x, y);
      if (!(value < options.saturation)) {
        continue;
      }
      // Each pixel is shared between the two bins whose centres enclose its radius. With 1 px bins
      // a radius of 10.7 gives t = 10.2, so bin 10 gets 0.8 of it and bin 11 gets 0.2. Within half
      // a bin of the centre `lower` is -1, and only the upper share is counted.
      const double t = ellipse.radius_px(x, y) * per_bin - 0.5;
      const double lower = std::floor(t);
      const double upper_share = t - lower;
      if (lower >= 0) {
        const auto b = static_cast<std::size_t>(lower);
        sum[b] += (1.0 - upper_share) * value;
        profile.pixels[b] += 1.0 - upper_share;
      }
      const auto b = static_cast<std::size_t>(lower + 1.0);
      sum[b] += upper_share * value;
      profile.pixels[b] += upper_share;
    }
  }
  profile.intensity.assign(bins, 0.0);
  for (std::size_t b = 0; b < bins; ++b) {
    profile.intensity[b] = profile.pixels[b] > 0 ? sum[b] / profile.pixels[b] : 0.0;
  }
  // Empty bins (inside the first pixel, or past a saturated disc) take their neighbour's mean,
  // so that they cut no notch the background would follow.
  for (std::size_t b = 1; b < bins; ++b) {
    if (profile.pixels[b] <= 0) {
      profile.intensity[b] = profile.intensity[b - 1];
    }
  }
  // Runs after the outward pass and replaces its values wherever a filled bin lies farther out, so
  // such gaps end up with their outer neighbour's mean. Empty bins at the far end keep the value
  // carried outward.
  for (std::size_t b = bins - 1; b-- > 0;) {
    if (profile.pixels[b] <= 0) {
      profile.intensity[b] = profile.intensity[b + 1];
    }
  }
  profile.background = clipped_background(
      profile.intensity, static_cast<int>(std::lround(options.background_window_px * per_bin)));
  return profile;
}

// Lowers each bin to the mean of its two neighbours at a growing distance, if that mean is
// smaller. A straight slope stays as it is, while a peak is worn down: 1 1 5 1 1 becomes 1 1 1 1 1
// in the first pass. The result does not exceed the input, and bins near the ends take part in
// fewer passes.
std::vector<double> clipped_background(std::span<const double> values, int window_bins) {
  std::vector<double> background(values.begin(), values.end());
  std::vector<double> next = background;
  const auto n = static_cast<int>(background.size());
  for (int window = 1; window <= window_bins; ++window) {
    for (int i = window; i + window < n; ++i) {
      const auto at = static_cast<std::size_t>(i);
      const double mean = 0.5 * (background[at - static_cast<std::size_t>(window)] +
                                 background[at + static_cast<std::size_t>(window)]);
      // Written to a second buffer so that a pass reads values of the pass before it, and the
      // result does not depend on the direction of the loop.
      next[at] = std::min(background[at], mean);
    }
    background.swap(next);
    // Bins too near the ends are not written in the next pass, so `next` must already hold their
    // current values.
    std::copy(background.begin(), background.end(), next.begin());
  }
  return background;
}

// Returns a fractional bin index for the maximum near `top`, which should be a local maximum. At
// either end of the values it returns `top` unchanged.
double peak_position(std::span<const double> values, std::size_t top) {
  if (top == 0 || top + 1 >= values.size()) {
    return static_cast<double>(top);
  }
  // The three bins about the top, and further bins above half the top's value.
  const double half = 0.5 * values[top];
  std::size_t first = top - 1;
  std::size_t last = top + 1;
  // Stops where the values rise again, so that a neighbouring ring does not enter the fit.
  while (first > 0 && values[first - 1] > half && values[first - 1] <= values[first]) {
    --first;
  }
  while (last + 1 < values.size() && values[last + 1] > half && values[last + 1] <= values[last]) {
    ++last;
  }
  // The values do not rise from the top outward, so positive ends mean that all logarithms between
  // them are defined.
  if (values[first] > 0 && values[last] > 0) {
    // Weighted least squares of log v = c0 + c1 u + c2 u^2, u = b - top, weights v^2 (the
    // logarithm's error goes as 1 / v).
    double s[5] = {0, 0, 0, 0, 0};
    double t[3] = {0, 0, 0};
    for (std::size_t b = first; b <= last; ++b) {
      const double u = static_cast<double>(b) - static_cast<double>(top);
      const double w = values[b] * values[b];
      const double y = std::log(values[b]);
      double power = w;
      for (int p = 0; p < 5; ++p) {
        s[p] += power;
        if (p < 3) {
          t[p] += power * y;
        }
        power *= u;
      }
    }
    // Cramer's rule on the 3 x 3 normal equations.
    const double a[3][3] = {{s[0], s[1], s[2]}, {s[1], s[2], s[3]}, {s[2], s[3], s[4]}};
    const auto det3 = [](const double m[3][3]) {
      return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
             m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
             m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d = det3(a);
    double m1[3][3];
    double m2[3][3];
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        m1[i][j] = j == 1 ? t[i] : a[i][j];
        m2[i][j] = j == 2 ? t[i] : a[i][j];
      }
    }
    if (d != 0) {
      const double c1 = det3(m1) / d;
      const double c2 = det3(m2) / d;
      // Only a parabola that opens downward has a maximum. For a Gaussian peak the logarithm is
      // exactly such a parabola. The clamp keeps the vertex within the fitted bins.
      if (c2 < 0) {
        const double vertex = -c1 / (2 * c2);
        const double lo = static_cast<double>(first) - static_cast<double>(top);
        const double hi = static_cast<double>(last) - static_cast<double>(top);
        return static_cast<double>(top) + std::clamp(vertex, lo, hi);
      }
    }
  }
  // Fallback on the plain values, for instance when a neighbour is not positive: a parabola
  // through three bins. For 0, 6, 3 the curvature is -9 and the shift 0.5 * (0 - 3) / -9, about
  // 0.17 bins.
  const double left = values[top - 1];
  const double centre = values[top];
  const double right = values[top + 1];
  const double curvature = left - 2 * centre + right;
  if (curvature >= 0) {
    return static_cast<double>(top);
  }
  return static_cast<double>(top) + std::clamp(0.5 * (left - right) / curvature, -0.5, 0.5);
}

std::vector<Ring_Peak> find_ring_peaks(const Radial_Profile& profile, const Peak_Options& options) {
  const std::size_t n = profile.intensity.size();
  std::vector<double> net(n, 0.0);
  for (std::size_t b = 0; b < n; ++b) {
    net[b] = profile.intensity[b] - profile.background[b];
  }
  const auto separation = static_cast<std::size_t>(std::ceil(peak_separation_px / profile.bin_px));
  const auto lag = static_cast<std::size_t>(std::ceil(noise_lag_px / profile.bin_px));
  const auto noise_reach =
      static_cast<std::size_t>(std::ceil(options.noise_window_px / profile.bin_px));
  std::vector<Ring_Peak> peaks;
  for (std::size_t b = separation; b + separation < n; ++b) {
    if (profile.radius_px(b) < options.min_radius_px || net[b] <= 0 ||
        profile.pixels[b] < min_bin_pixels) {
      continue;
    }
    bool highest = true;
    for (std::size_t o = b - separation; o <= b + separation && highest; ++o) {
      // Of equal values the first one wins, so a flat top gives one peak instead of several or
      // none.
      highest = o == b || net[o] < net[b] || (net[o] == net[b] && o > b);
    }
    if (!highest) {
      continue;
    }
    // Second differences of the profile take away its slope; for independent bins their
    // sigma is sqrt(6) times the bins'.
    const std::size_t from = b > noise_reach + lag ? b - noise_reach : lag;
    const std::size_t to = std::min(n - lag, b + noise_reach);
    std::vector<double> bends;
    for (std::size_t o = from; o < to; ++o) {
      const std::vector<double>& v = profile.intensity;
      bends.push_back(std::abs(v[o - lag] - 2 * v[o] + v[o + lag]));
    }
    const double noise = median_of(std::move(bends)) / mad_per_sigma / std::sqrt(6.0);
    // Where the noise comes out as zero the significance is 0, not infinite, so a positive
    // min_significance rejects the peak.
    const double significance = noise > 0 ? net[b] / noise : 0.0;
    if (significance < options.min_significance) {
      continue;
    }
    Ring_Peak peak;
    peak.height = net[b];
    peak.significance = significance;
    peak.radius_px = (peak_position(net, b) + 0.5) * profile.bin_px;
    std::size_t left = b;
    std::size_t right = b;
    // Walks in whole bins to the first one at or below half the height on each side; the width is
    // half that span. Three bins each way at 0.5 px give 0.5 * 6 * 0.5 = 1.5 px.
    while (left > 0 && net[left] > 0.5 * net[b]) {
      --left;
    }
    while (right + 1 < n && net[right] > 0.5 * net[b]) {
      ++right;
    }
    peak.width_px = 0.5 * static_cast<double>(right - left) * profile.bin_px;
    peaks.push_back(peak);
  }
  return peaks;
}

}  // namespace orlenta
