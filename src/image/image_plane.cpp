/*
 * Reduces float planes to robust statistics, smoothed planes and local centroids. The median and
 * the sigma take a vector of samples by reference, so they can serve as the statistic of
 * tile_statistic, with sample_step thinning the tile beforehand. The resulting grid carries its
 * own tile size, which interpolated reads to spread the values back over the pixels. No state
 * outlives a call, but the statistics reorder or overwrite the vector they are given.
 */
#include "image/image_plane.h"

#include <algorithm>
#include <cmath>

namespace orlenta {

namespace {

// The ratio of the standard deviation to the median absolute deviation of a normal variable,
// and to the mean absolute deviation, which stands in when data of few distinct levels have a
// zero median deviation.
constexpr double mad_to_sigma = 1.4826;
constexpr double mean_abs_to_sigma = 1.2533;
constexpr double smallest_sigma = 1e-6;
// A tile's statistics take about this many pixels.
constexpr int tile_samples = 256;

}  // namespace

Image_View view_of(const Pattern_Image& image) {
  return {image.width(), image.height(), image.values().data()};
}

int sample_step(int tile) {
  // The root is 16, so a tile of 64 gives step 4 and 16 x 16 samples. Truncation errs toward more
  // samples: a tile of 40 gives step 2 and 400. Tiles under 16 would give 0, with which the loops
  // of tile_statistic would not advance, hence the lower bound of 1.
  return std::max(1, static_cast<int>(tile / std::sqrt(static_cast<double>(tile_samples))));
}

float median_of(std::vector<float>& values) {
  // For an even count this is the upper of the two middle values, not their average: of four
  // values, the third smallest. There must be at least one value, since the result is read through
  // the iterator.
  auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

float robust_sigma_of(std::vector<float>& values) {
  // Taken before the loop, which replaces the values by their deviations; the second median_of
  // then gives the median deviation.
  const float median = median_of(values);
  double mean_abs = 0;
  for (float& v : values) {
    v = std::fabs(v - median);
    mean_abs += v;
  }
  mean_abs /= static_cast<double>(values.size());
  const double mad = median_of(values);
  // For 5, 5, 5, 5, 9 the median deviation is 0 and the mean deviation 0.8, so sigma is 1.0026.
  // Constant data gets smallest_sigma, so the result is above zero.
  return static_cast<float>(
      std::max({mad_to_sigma * mad, mad > 0 ? 0.0 : mean_abs_to_sigma * mean_abs, smallest_sigma}));
}

Image_Plane interpolated(const Tile_Grid& grid, int w, int h) {
  Image_Plane out{w, h, std::vector<float>(static_cast<std::size_t>(w) * h)};
  struct Step {
    int low = 0;
    int high = 0;
    float f = 0;
  };
  const auto steps = [&](int pixels, int count) {
    std::vector<Step> out_steps(static_cast<std::size_t>(pixels));
    for (int p = 0; p < pixels; ++p) {
      // Position in tiles, with the centre of tile 0 at 0. For tiles of 32, pixel 40 gives 40.5 /
      // 32 - 0.5 = 0.766: tile 0 blended with 0.766 of tile 1. Clamping holds the value flat
      // outside the outermost tile centres.
      const double t = (p + 0.5) / grid.tile - 0.5;
      const double clamped = std::clamp(t, 0.0, static_cast<double>(count - 1));
      const int low = std::min(static_cast<int>(clamped), count - 1);
      out_steps[static_cast<std::size_t>(p)] = {low, std::min(low + 1, count - 1),
                                                static_cast<float>(clamped - low)};
    }
    return out_steps;
  };
  const std::vector<Step> columns = steps(w, grid.tiles_x);
  const std::vector<Step> rows = steps(h, grid.tiles_y);
  // The two tile rows blended for the current image row, so a pixel then needs only one blend
  // along x.
  std::vector<float> top(static_cast<std::size_t>(grid.tiles_x));
  for (int y = 0; y < h; ++y) {
    const Step& r = rows[static_cast<std::size_t>(y)];
    for (int tx = 0; tx < grid.tiles_x; ++tx) {
      top[static_cast<std::size_t>(tx)] =
          grid.at(tx, r.low) * (1 - r.f) + grid.at(tx, r.high) * r.f;
    }
    for (int x = 0; x < w; ++x) {
      const Step& c = columns[static_cast<std::size_t>(x)];
      out.at(x, y) = top[static_cast<std::size_t>(c.low)] * (1 - c.f) +
                     top[static_cast<std::size_t>(c.high)] * c.f;
    }
  }
  return out;
}

Image_Plane box_smooth(const Image_View& in, int r) {
  const int w = in.width;
  const int h = in.height;
  Image_Plane rows{w, h,
                   std::vector<float>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
  std::vector<double> sums(static_cast<std::size_t>(std::max(w, h)) + 1);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // sums[k] holds the sum of the row's first k values and sums[0] stays 0, so a difference of
      // two entries gives any run of pixels.
      sums[static_cast<std::size_t>(x) + 1] = sums[static_cast<std::size_t>(x)] + in.at(x, y);
    }
    for (int x = 0; x < w; ++x) {
      const int lo = std::max(0, x - r);
      const int hi = std::min(w - 1, x + r);
      rows.at(x, y) = static_cast<float>(
          (sums[static_cast<std::size_t>(hi) + 1] - sums[static_cast<std::size_t>(lo)]) /
          (hi - lo + 1));
    }
  }
  // Down the columns a window of rows slides, all columns at once, so memory is read in order.
  Image_Plane out{w, h,
                  std::vector<float>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
  std::vector<double> columns(static_cast<std::size_t>(w), 0.0);
  // Loads rows 0 to r - 1, so that adding row y + r completes the first window. With r = 2, y = 0
  // adds row 2, and y = 3 adds row 5 and drops row 0, leaving rows 1 to 5.
  for (int y = 0; y < std::min(h, r); ++y) {
    for (int x = 0; x < w; ++x) {
      columns[static_cast<std::size_t>(x)] += rows.at(x, y);
    }
  }
  for (int y = 0; y < h; ++y) {
    if (y + r < h) {
      for (int x = 0; x < w; ++x) {
        columns[static_cast<std::size_t>(x)] += rows.at(x, y + r);
      }
    }
    if (y - r - 1 >= 0) {
      for (int x = 0; x < w; ++x) {
        columns[static_cast<std::size_t>(x)] -= rows.at(x, y - r - 1);
      }
    }
    const int n = std::min(h - 1, y + r) - std::max(0, y - r) + 1;
    for (int x = 0; x < w; ++x) {
      out.at(x, y) = static_cast<float>(columns[static_cast<std::size_t>(x)] / n);
    }
  }
  return out;
}

Window_Centroid window_centroid(const Image_View& plane, Pixel_Point start, int radius, float floor,
                                int passes) {
  Window_Centroid c{start, 0.0};
  for (int pass = 0; pass < passes; ++pass) {
    const int ix = static_cast<int>(std::lround(c.centre.x_px));
    const int iy = static_cast<int>(std::lround(c.centre.y_px));
    double sx = 0;
    double sy = 0;
    double sw = 0;
    // Restarted each pass. It also counts values at or below the floor, which carry no weight in
    // the centroid.
    c.sum = 0;
    for (int y = std::max(0, iy - radius); y <= std::min(plane.height - 1, iy + radius); ++y) {
      for (int x = std::max(0, ix - radius); x <= std::min(plane.width - 1, ix + radius); ++x) {
        const double v = plane.at(x, y);
        c.sum += v;
        if (v > floor) {
          sx += v * x;
          sy += v * y;
          sw += v;
        }
      }
    }
    // Without positive weight the centre stays put and a further pass reads the same window again.
    if (sw > 0) {
      c.centre = {sx / sw, sy / sw};
    }
  }
  return c;
}

}  // namespace orlenta
