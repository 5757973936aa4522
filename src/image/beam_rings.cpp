/*
 * Measures the direct beam of a diffraction pattern and removes the round background about it.
 * halo_centre guesses the position from coarse tile medians, and beam_core refines a guess to the
 * centroid of the bright core. ring_medians reduces the image to a radial profile, which
 * subtract_rings takes off the residual and beam_disc uses to size the disc. Medians are used for
 * the profile so that a few bright spots on a ring hardly change its level.
 */
#include "image/beam_rings.h"

#include <algorithm>
#include <cmath>

namespace orlenta {

namespace {

// The rings of the radial background reach a quarter of the image's smaller side and fade
// out over their last fifth.
constexpr double radial_reach = 0.25;
constexpr double radial_fade = 0.2;
// The beam's disc covers at most this share of the smaller side.
constexpr double max_disc_share = 0.05;
// The largest core measured, in pixels above half its peak.
constexpr std::size_t max_core_area = 20000;

}  // namespace

// Scans the box about the centre, clipped to the image, and sorts its pixels into rings by
// distance. A ring without pixels, such as one wholly outside the image, repeats the level of the
// ring inside it; with none inside it stays 0.
std::vector<float> ring_medians(const Image_View& plane, double cx, double cy, int reach) {
  std::vector<std::vector<float>> rings(static_cast<std::size_t>(reach));
  const int x0 = std::max(0, static_cast<int>(cx) - reach);
  const int x1 = std::min(plane.width - 1, static_cast<int>(cx) + reach);
  const int y0 = std::max(0, static_cast<int>(cy) - reach);
  const int y1 = std::min(plane.height - 1, static_cast<int>(cy) + reach);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      // Truncation puts a pixel 3.7 from the centre into ring 3. The box's corners lie beyond the
      // last ring and are dropped by the test below.
      const auto ring =
          static_cast<std::size_t>(std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)));
      if (ring < rings.size()) {
        rings[ring].push_back(plane.at(x, y));
      }
    }
  }
  std::vector<float> medians(rings.size(), 0.0F);
  for (std::size_t r = 0; r < rings.size(); ++r) {
    if (!rings[r].empty()) {
      medians[r] = median_of(rings[r]);
    } else if (r > 0) {
      medians[r] = medians[r - 1];
    }
  }
  return medians;
}

void subtract_rings(Image_Plane& residual, double cx, double cy) {
  const int reach =
      std::max(4, static_cast<int>(radial_reach * std::min(residual.width, residual.height)));
  // The whole profile is taken before the first pixel changes, so the subtraction does not feed
  // back into the medians.
  const std::vector<float> medians = ring_medians(residual, cx, cy, reach);
  const double fade_from = (1 - radial_fade) * reach;
  const int x0 = std::max(0, static_cast<int>(cx) - reach);
  const int x1 = std::min(residual.width - 1, static_cast<int>(cx) + reach);
  const int y0 = std::max(0, static_cast<int>(cy) - reach);
  const int y1 = std::min(residual.height - 1, static_cast<int>(cy) + reach);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
      if (d >= reach - 1) {
        continue;
      }
      // Ring k holds the radii [k, k + 1): its median stands at k + 0.5.
      const double t = std::max(0.0, d - 0.5);
      // At d = 5.25, t is 4.75, so the level is a quarter of ring 4 and three quarters of ring 5.
      const auto k = static_cast<std::size_t>(t);
      const double f = t - static_cast<double>(k);
      const double level = medians[k] * (1 - f) + medians[std::min(k + 1, medians.size() - 1)] * f;
      // With a reach of 100 the weight is 1 up to 80, 0.5 at 89.5 and goes to 0 at 99, which
      // leaves no step at the rim. For a reach of 5 or less the skip above ends before the fade
      // starts, so the divisor is not used when it is zero or negative.
      const double weight = d < fade_from ? 1.0 : (reach - 1 - d) / (reach - 1 - fade_from);
      residual.at(x, y) -= static_cast<float>(weight * level);
    }
  }
}

Pixel_Point halo_centre(const Tile_Grid& medians) {
  // The median is taken on a copy, because the position of the highest tile is worked out from the
  // order of the original values.
  std::vector<float> sorted = medians.values;
  const float base = median_of(sorted);
  const auto top = std::max_element(medians.values.begin(), medians.values.end());
  const auto at = static_cast<std::size_t>(top - medians.values.begin());
  const int tx = static_cast<int>(at % static_cast<std::size_t>(medians.tiles_x));
  const int ty = static_cast<int>(at / static_cast<std::size_t>(medians.tiles_x));
  const double half = base + 0.5 * (*top - base);
  double sx = 0;
  double sy = 0;
  double sw = 0;
  constexpr int around = 3;
  for (int y = std::max(0, ty - around); y <= std::min(medians.tiles_y - 1, ty + around); ++y) {
    for (int x = std::max(0, tx - around); x <= std::min(medians.tiles_x - 1, tx + around); ++x) {
      // Only tiles within three of the highest count, each weighted by its excess over the half
      // level, so a distant bright tile cannot pull the centre away.
      const double v = medians.at(x, y) - half;
      if (v > 0) {
        sx += v * x;
        sy += v * y;
        sw += v;
      }
    }
  }
  const double gx = sw > 0 ? sx / sw : tx;
  const double gy = sw > 0 ? sy / sw : ty;
  // Converts tile indices to pixel centres: with tiles of 32 pixels, tile 0 gives 15.5, the middle
  // of pixels 0 to 31.
  return {(gx + 0.5) * medians.tile - 0.5, (gy + 0.5) * medians.tile - 0.5};
}

Pixel_Point beam_core(const Image_View& raw, const Image_View& residual, const Pixel_Point& hint,
                      double reach) {
  // Must come before the clamp, which would let a NaN through to the integer casts.
  if (!std::isfinite(hint.x_px) || !std::isfinite(hint.y_px)) {
    return {(raw.width - 1) / 2.0, (raw.height - 1) / 2.0};
  }
  const Pixel_Point guess{std::clamp(hint.x_px, 0.0, raw.width - 1.0),
                          std::clamp(hint.y_px, 0.0, raw.height - 1.0)};
  const int x0 = std::max(0, static_cast<int>(guess.x_px - reach));
  const int x1 = std::min(raw.width - 1, static_cast<int>(guess.x_px + reach));
  const int y0 = std::max(0, static_cast<int>(guess.y_px - reach));
  const int y1 = std::min(raw.height - 1, static_cast<int>(guess.y_px + reach));
  if (x0 > x1 || y0 > y1) {
    return guess;
  }
  int bx = x0;
  int by = y0;
  // Of equal values (a clipped plateau) the one nearest the guess.
  const auto distance = [&](int x, int y) { return std::hypot(x - guess.x_px, y - guess.y_px); };
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const float v = raw.at(x, y);
      const float best = raw.at(bx, by);
      if (v > best || (v == best && distance(x, y) < distance(bx, by))) {
        bx = x;
        by = y;
      }
    }
  }
  const float half = 0.5F * residual.at(bx, by);
  // Written negated so that a NaN also falls back to the guess.
  if (!(half > 0)) {
    return guess;
  }
  // The region above half the peak, grown from the brightest pixel, sets the centroid's window,
  // with 2 pixels added.
  const int extent =
      grow_region(residual, bx, by, max_core_area, [&](float u) { return u > half; }).second + 2;
  return window_centroid(residual, {static_cast<double>(bx), static_cast<double>(by)}, extent, half,
                         2)
      .centre;
}

std::optional<Beam_Disc> beam_disc(const Pattern_Image& image, const Pixel_Point& centre,
                                   double noise, double spot_sigma) {
  const int reach = std::max(8, std::min(image.width(), image.height()) / 8);
  const std::vector<float> rings = ring_medians(view_of(image), centre.x_px, centre.y_px, reach);
  // The outermost ring serves as the background level.
  const float far = rings.back();
  // Only the inner half of the rings is searched, so the peak keeps clear of the rings that give
  // the background.
  const auto top = std::max_element(rings.begin(), rings.begin() + reach / 2);
  const double height = *top - far;
  if (!(height > noise)) {
    return std::nullopt;
  }
  const auto peak_ring = static_cast<int>(top - rings.begin());
  int half_ring = peak_ring;
  while (half_ring + 1 < reach && rings[static_cast<std::size_t>(half_ring)] - far > height / 2) {
    ++half_ring;
  }
  // A peak in ring 3 falling to half in ring 7, with a sigma of 1.5, gives 3 + 8 + 3 = 14 pixels.
  // On an image 1000 pixels across the cap is 50.
  const double radius = peak_ring + 2.0 * (half_ring - peak_ring) + 2 * spot_sigma;
  return Beam_Disc{centre.x_px, centre.y_px,
                   std::min(radius, max_disc_share * std::min(image.width(), image.height()))};
}

}  // namespace orlenta
