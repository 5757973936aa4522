#include "image/spot_finder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orlenta {

namespace {

// The ratio of the standard deviation to the median absolute deviation of a normal variable.
constexpr double mad_to_sigma = 1.4826;
// At most this many pixels enter the noise estimate; an even sample of a large image is enough.
constexpr std::size_t noise_samples = 1 << 18;

struct Plane {
  int width = 0;
  int height = 0;
  std::vector<float> values;
  float at(int x, int y) const {
    return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// The background as the median of each tile, interpolated bilinearly between tile centres.
Plane median_background(const Pattern_Image& image, int tile) {
  const int w = image.width();
  const int h = image.height();
  tile = std::clamp(tile, 4, std::max(4, std::min(w, h)));
  const int tiles_x = (w + tile - 1) / tile;
  const int tiles_y = (h + tile - 1) / tile;
  std::vector<float> medians(static_cast<std::size_t>(tiles_x) * tiles_y);
  std::vector<float> scratch;
  for (int ty = 0; ty < tiles_y; ++ty) {
    for (int tx = 0; tx < tiles_x; ++tx) {
      scratch.clear();
      for (int y = ty * tile; y < std::min(h, (ty + 1) * tile); ++y) {
        for (int x = tx * tile; x < std::min(w, (tx + 1) * tile); ++x) {
          scratch.push_back(image.at(x, y));
        }
      }
      auto middle = scratch.begin() + static_cast<std::ptrdiff_t>(scratch.size() / 2);
      std::nth_element(scratch.begin(), middle, scratch.end());
      medians[static_cast<std::size_t>(ty) * tiles_x + tx] = *middle;
    }
  }
  Plane background{w, h, std::vector<float>(static_cast<std::size_t>(w) * h)};
  const auto tile_coordinate = [&](int pixel, int count) {
    const double t = (pixel + 0.5) / tile - 0.5;
    const double clamped = std::clamp(t, 0.0, static_cast<double>(count - 1));
    const int low = std::min(static_cast<int>(clamped), count - 1);
    return std::pair<int, double>{low, clamped - low};
  };
  for (int y = 0; y < h; ++y) {
    const auto [ty, fy] = tile_coordinate(y, tiles_y);
    const int ty1 = std::min(ty + 1, tiles_y - 1);
    for (int x = 0; x < w; ++x) {
      const auto [tx, fx] = tile_coordinate(x, tiles_x);
      const int tx1 = std::min(tx + 1, tiles_x - 1);
      const auto m = [&](int i, int j) {
        return static_cast<double>(medians[static_cast<std::size_t>(j) * tiles_x + i]);
      };
      const double top = m(tx, ty) * (1 - fx) + m(tx1, ty) * fx;
      const double bottom = m(tx, ty1) * (1 - fx) + m(tx1, ty1) * fx;
      background.values[static_cast<std::size_t>(y) * w + x] =
          static_cast<float>(top * (1 - fy) + bottom * fy);
    }
  }
  return background;
}

// The mean over the 3 x 3 neighbourhood (clipped at the border), which lifts a spot of a few
// pixels above the pixel noise.
Plane box_smooth(const Plane& in) {
  const int w = in.width;
  const int h = in.height;
  Plane rows{w, h, std::vector<float>(in.values.size())};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float sum = 0;
      int n = 0;
      for (int dx = std::max(0, x - 1); dx <= std::min(w - 1, x + 1); ++dx, ++n) {
        sum += in.at(dx, y);
      }
      rows.values[static_cast<std::size_t>(y) * w + x] = sum / static_cast<float>(n);
    }
  }
  Plane out{w, h, std::vector<float>(in.values.size())};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float sum = 0;
      int n = 0;
      for (int dy = std::max(0, y - 1); dy <= std::min(h - 1, y + 1); ++dy, ++n) {
        sum += rows.at(x, dy);
      }
      out.values[static_cast<std::size_t>(y) * w + x] = sum / static_cast<float>(n);
    }
  }
  return out;
}

double robust_sigma(const Plane& plane) {
  const std::size_t stride = std::max<std::size_t>(1, plane.values.size() / noise_samples);
  std::vector<float> sample;
  sample.reserve(plane.values.size() / stride + 1);
  for (std::size_t i = 0; i < plane.values.size(); i += stride) {
    sample.push_back(plane.values[i]);
  }
  auto middle = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2);
  std::nth_element(sample.begin(), middle, sample.end());
  const float median = *middle;
  double mean_abs = 0;
  for (float& v : sample) {
    v = std::fabs(v - median);
    mean_abs += v;
  }
  mean_abs /= static_cast<double>(sample.size());
  std::nth_element(sample.begin(), middle, sample.end());
  const double mad = *middle;
  // Data of few distinct levels can have a zero median deviation; the mean deviation
  // (1.2533 times it for a normal variable) then stands in.
  constexpr double mean_abs_to_sigma = 1.2533;
  constexpr double smallest_sigma = 1e-6;
  return std::max(
      {mad_to_sigma * mad, mad > 0 ? 0.0 : mean_abs_to_sigma * mean_abs, smallest_sigma});
}

// The brightest disc of the smoothed residual, with its centre refined as the centroid of the
// pixels above half its peak, and the radius out to which rings stay above the threshold.
std::optional<Beam_Disc> brightest_disc(const Plane& residual, const Plane& smoothed,
                                        double threshold) {
  const auto peak = std::max_element(smoothed.values.begin(), smoothed.values.end());
  if (peak == smoothed.values.end() || *peak <= threshold) {
    return std::nullopt;
  }
  const auto index = static_cast<std::size_t>(peak - smoothed.values.begin());
  double cx = static_cast<double>(index % static_cast<std::size_t>(smoothed.width));
  double cy = static_cast<double>(index / static_cast<std::size_t>(smoothed.width));
  const int max_radius = std::max(2, std::min(residual.width, residual.height) / 4);

  // The radius: the first ring whose median falls below the threshold.
  int radius = max_radius;
  std::vector<float> ring;
  for (int r = 1; r <= max_radius; ++r) {
    ring.clear();
    for (int y = static_cast<int>(cy) - r; y <= static_cast<int>(cy) + r; ++y) {
      for (int x = static_cast<int>(cx) - r; x <= static_cast<int>(cx) + r; ++x) {
        const double d = std::hypot(x - cx, y - cy);
        if (d >= r - 0.5 && d < r + 0.5 && x >= 0 && y >= 0 && x < residual.width &&
            y < residual.height) {
          ring.push_back(residual.at(x, y));
        }
      }
    }
    if (ring.empty()) {
      break;
    }
    auto middle = ring.begin() + static_cast<std::ptrdiff_t>(ring.size() / 2);
    std::nth_element(ring.begin(), middle, ring.end());
    if (*middle < threshold) {
      radius = r;
      break;
    }
  }

  const double half = 0.5 * *peak;
  for (int pass = 0; pass < 2; ++pass) {
    double sx = 0;
    double sy = 0;
    double sw = 0;
    const int x0 = std::max(0, static_cast<int>(cx) - radius);
    const int x1 = std::min(residual.width - 1, static_cast<int>(cx) + radius);
    const int y0 = std::max(0, static_cast<int>(cy) - radius);
    const int y1 = std::min(residual.height - 1, static_cast<int>(cy) + radius);
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const double v = residual.at(x, y);
        if (v > half) {
          sx += v * x;
          sy += v * y;
          sw += v;
        }
      }
    }
    if (sw > 0) {
      cx = sx / sw;
      cy = sy / sw;
    }
  }
  return Beam_Disc{cx, cy, static_cast<double>(radius)};
}

// Intensity-weighted centroid of the positive residual in a window around (x, y), re-centred
// once on the first estimate.
Found_Spot centroid(const Plane& residual, int x, int y, int radius) {
  double cx = x;
  double cy = y;
  double sum = 0;
  for (int pass = 0; pass < 2; ++pass) {
    const int ix = static_cast<int>(std::lround(cx));
    const int iy = static_cast<int>(std::lround(cy));
    double sx = 0;
    double sy = 0;
    double sw = 0;
    sum = 0;
    for (int py = std::max(0, iy - radius); py <= std::min(residual.height - 1, iy + radius);
         ++py) {
      for (int px = std::max(0, ix - radius); px <= std::min(residual.width - 1, ix + radius);
           ++px) {
        const double v = residual.at(px, py);
        sum += v;
        if (v > 0) {
          sx += v * px;
          sy += v * py;
          sw += v;
        }
      }
    }
    if (sw > 0) {
      cx = sx / sw;
      cy = sy / sw;
    }
  }
  return Found_Spot{cx, cy, sum, residual.at(x, y)};
}

}  // namespace

Spot_Search find_spots(const Pattern_Image& image, const Spot_Finder_Options& options) {
  Spot_Search search;
  if (image.values().empty()) {
    return search;
  }
  const int w = image.width();
  const int h = image.height();
  Plane residual = median_background(image, options.background_tile_px);
  for (std::size_t i = 0; i < residual.values.size(); ++i) {
    residual.values[i] = image.values()[i] - residual.values[i];
  }
  const Plane smoothed = box_smooth(residual);
  search.noise_sigma = robust_sigma(smoothed);
  const double threshold = options.threshold_sigma * search.noise_sigma;

  search.direct_beam =
      options.direct_beam ? options.direct_beam : brightest_disc(residual, smoothed, threshold);
  const int r = std::max(1, options.min_separation_px);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float v = smoothed.at(x, y);
      if (v <= threshold) {
        continue;
      }
      // A maximum of its window; of equal values the first in reading order wins.
      bool highest = true;
      for (int dy = std::max(0, y - r); dy <= std::min(h - 1, y + r) && highest; ++dy) {
        for (int dx = std::max(0, x - r); dx <= std::min(w - 1, x + r); ++dx) {
          const float u = smoothed.at(dx, dy);
          const bool earlier = dy < y || (dy == y && dx < x);
          if (u > v || (u == v && earlier)) {
            highest = false;
            break;
          }
        }
      }
      if (!highest) {
        continue;
      }
      if (search.direct_beam &&
          std::hypot(x - search.direct_beam->x_px, y - search.direct_beam->y_px) <=
              search.direct_beam->radius_px) {
        continue;
      }
      search.spots.push_back(centroid(residual, x, y, options.centroid_radius_px));
    }
  }
  std::sort(search.spots.begin(), search.spots.end(),
            [](const Found_Spot& a, const Found_Spot& b) { return a.intensity > b.intensity; });
  if (search.spots.size() > options.max_spots) {
    search.spots.resize(options.max_spots);
  }
  return search;
}

}  // namespace orlenta
