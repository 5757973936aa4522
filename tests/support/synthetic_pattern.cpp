/*
 * Sums a spot pattern in a plane of doubles, row by row: background and halo first, then the spots
 * and the direct beam as Gaussians. Noise, rounding and clipping come last, so overlapping
 * contributions add up before anything saturates. One seeded generator serves the pixels in
 * storage order, so a change in that order changes the noise. The finished image can then be
 * packed into bytes for a file writer.
 */
#include "synthetic_pattern.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

namespace orlenta {

namespace {

// A Gaussian is drawn out to this many widths; beyond it adds less than a count in 10^5.
constexpr double gaussian_reach = 5.0;
// At 64 counts the standard deviation is 8, so zero lies eight deviations below the mean and a
// normal draw practically never goes negative.
constexpr double normal_above_counts = 64.0;

void add_gaussian(std::vector<double>& plane, int width, int height, double x0, double y0,
                  double sigma, double peak) {
  // A sigma of 1.5 gives ceil(7.5) = 8, a box of 17 by 17 pixels.
  const int reach = static_cast<int>(std::ceil(gaussian_reach * sigma));
  const int cx = static_cast<int>(std::lround(x0));
  const int cy = static_cast<int>(std::lround(y0));
  const double inverse = 1.0 / (2.0 * sigma * sigma);
  // The box is cut to the image, so a spot centred just outside still adds its tail and one far
  // outside adds nothing.
  for (int y = std::max(0, cy - reach); y <= std::min(height - 1, cy + reach); ++y) {
    for (int x = std::max(0, cx - reach); x <= std::min(width - 1, cx + reach); ++x) {
      const double r2 = (x - x0) * (x - x0) + (y - y0) * (y - y0);
      plane[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(x)] += peak * std::exp(-r2 * inverse);
    }
  }
}

}  // namespace

Pattern_Image render_synthetic_pattern(std::span<const Simulated_Spot> spots,
                                       const Synthetic_Setup& setup) {
  const int w = setup.width_px;
  const int h = setup.height_px;
  std::vector<double> plane(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  const double cx = setup.truth.centre_x_px;
  const double cy = setup.truth.centre_y_px;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double r = std::hypot(x - cx, y - cy);
      plane[static_cast<std::size_t>(y) * w + x] =
          setup.background_counts + setup.diffuse_counts * std::exp(-r / setup.diffuse_length_px);
    }
  }
  const double axis = setup.major_axis_deg * std::numbers::pi / 180;
  // An ellipticity of 0.21 gives 1.1: 100 px along the major axis become 110, and 100 px across it
  // about 90.9. Only positions move; each spot stays round.
  const double stretch = std::sqrt(1 + setup.ellipticity);
  for (const Simulated_Spot& spot : spots) {
    Pixel_Point p = to_pixels(setup.truth, spot.g);
    if (setup.ellipticity != 0) {
      const double dx = p.x_px - cx;
      const double dy = p.y_px - cy;
      const double along = (dx * std::cos(axis) + dy * std::sin(axis)) * stretch;
      const double across = (-dx * std::sin(axis) + dy * std::cos(axis)) / stretch;
      p = {cx + along * std::cos(axis) - across * std::sin(axis),
           cy + along * std::sin(axis) + across * std::cos(axis)};
    }
    add_gaussian(plane, w, h, p.x_px, p.y_px, setup.spot_sigma_px,
                 setup.spot_peak_counts * spot.intensity);
  }
  add_gaussian(plane, w, h, cx, cy, setup.beam_sigma_px, setup.beam_peak_counts);

  std::mt19937 random(setup.seed);
  std::normal_distribution<double> normal;
  std::vector<float> values(plane.size());
  for (std::size_t i = 0; i < plane.size(); ++i) {
    double counts = plane[i];
    // A Poisson distribution needs a positive mean, so empty pixels skip the draw.
    if (setup.poisson_noise && counts > 0) {
      // Above a few tens of counts the Poisson law is a normal one of variance = mean to well
      // within a count, and far cheaper to draw.
      counts = counts < normal_above_counts
                   ? static_cast<double>(std::poisson_distribution<std::int64_t>(counts)(random))
                   : counts + std::sqrt(counts) * normal(random);
    }
    values[i] = static_cast<float>(std::clamp(std::round(counts), 0.0, full_scale_counts));
  }
  return Pattern_Image::from_values(w, h, Pixel_Type::uint16, std::move(values)).value();
}

std::vector<std::byte> uint16_pixels(const Pattern_Image& image) {
  std::vector<std::byte> bytes(image.values().size() * sizeof(std::uint16_t));
  for (std::size_t i = 0; i < image.values().size(); ++i) {
    // Clamped before the cast, since converting an out-of-range value to an integer is undefined.
    const auto v = static_cast<std::uint16_t>(
        std::clamp(static_cast<double>(image.values()[i]), 0.0, full_scale_counts));
    std::memcpy(bytes.data() + i * sizeof v, &v, sizeof v);
  }
  return bytes;
}

}  // namespace orlenta
