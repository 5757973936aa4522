// Float planes for analysing a recorded pattern: views, tile statistics, smoothing, regions.
#pragma once

#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include <utility>
#include <vector>

#include "image/detector_calibration.h"
#include "image/pattern_image.h"

namespace orlenta {

// Row-major values read in place: the image's own or a plane's.
struct Image_View {
  int width = 0;
  int height = 0;
  const float* data = nullptr;
  float at(int x, int y) const { return data[index(x, y)]; }
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
  }
};

// Row-major values owned, which read as a view.
struct Image_Plane {
  int width = 0;
  int height = 0;
  std::vector<float> values;
  float at(int x, int y) const { return values[index(x, y)]; }
  float& at(int x, int y) { return values[index(x, y)]; }
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
  }
  operator Image_View() const { return {width, height, values.data()}; }  // NOLINT
};

// The image's values in place.
Image_View view_of(const Pattern_Image& image);

// One value per tile of `tile` pixels square (the last ones cut at the border).
struct Tile_Grid {
  int tile = 32;
  int tiles_x = 0;
  int tiles_y = 0;
  std::vector<float> values;
  float at(int tx, int ty) const {
    return values[static_cast<std::size_t>(ty) * static_cast<std::size_t>(tiles_x) +
                  static_cast<std::size_t>(tx)];
  }
};

// `step` thins the pixels of each tile along both axes; a median needs only a sample.
template <typename Statistic>
Tile_Grid tile_statistic(const Image_View& plane, int tile, int step, Statistic statistic) {
  Tile_Grid grid;
  grid.tile = std::clamp(tile, 4, std::max(4, std::min(plane.width, plane.height)));
  grid.tiles_x = (plane.width + grid.tile - 1) / grid.tile;
  grid.tiles_y = (plane.height + grid.tile - 1) / grid.tile;
  grid.values.resize(static_cast<std::size_t>(grid.tiles_x) * grid.tiles_y);
  std::vector<float> scratch;
  for (int ty = 0; ty < grid.tiles_y; ++ty) {
    for (int tx = 0; tx < grid.tiles_x; ++tx) {
      scratch.clear();
      for (int y = ty * grid.tile; y < std::min(plane.height, (ty + 1) * grid.tile); y += step) {
        for (int x = tx * grid.tile; x < std::min(plane.width, (tx + 1) * grid.tile); x += step) {
          scratch.push_back(plane.at(x, y));
        }
      }
      grid.values[static_cast<std::size_t>(ty) * grid.tiles_x + tx] = statistic(scratch);
    }
  }
  return grid;
}

// The sampling step that leaves about 256 pixels of a tile for its statistic.
int sample_step(int tile);

// The median; reorders `values`.
float median_of(std::vector<float>& values);

// 1.4826 times the median absolute deviation from the median (for data of few distinct levels
// whose median deviation is zero, 1.2533 times the mean deviation); overwrites `values`.
float robust_sigma_of(std::vector<float>& values);

// The tile values interpolated bilinearly between tile centres.
Image_Plane interpolated(const Tile_Grid& grid, int w, int h);

// The mean over the (2 r + 1)^2 box (clipped at the border), which lifts a spot of a few
// pixels above the pixel noise; running sums, so its cost does not grow with r.
Image_Plane box_smooth(const Image_View& in, int r);

// The centroid of the values above `floor`, weighted by them, in the square window of
// `radius` about the start, re-centred on each estimate for `passes` passes; and the sum of all
// values in the last window.
struct Window_Centroid {
  Pixel_Point centre;
  double sum = 0.0;
};
Window_Centroid window_centroid(const Image_View& plane, Pixel_Point start, int radius, float floor,
                                int passes);

// Grows the region of 4-connected pixels from (x, y) that satisfy `inside`, up to `limit`
// pixels; gives their count and the farthest any lies from (x, y) along an axis.
template <typename Inside>
std::pair<std::size_t, int> grow_region(const Image_View& plane, int x, int y, std::size_t limit,
                                        Inside inside) {
  std::vector<std::pair<int, int>> stack{{x, y}};
  std::unordered_set<std::size_t> seen{plane.index(x, y)};
  std::size_t count = 0;
  int extent = 0;
  while (!stack.empty() && count < limit) {
    const auto [px, py] = stack.back();
    stack.pop_back();
    ++count;
    extent = std::max({extent, std::abs(px - x), std::abs(py - y)});
    for (const auto& [nx, ny] : {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}}) {
      if (nx < 0 || ny < 0 || nx >= plane.width || ny >= plane.height ||
          !inside(plane.at(nx, ny))) {
        continue;
      }
      if (seen.insert(plane.index(nx, ny)).second) {
        stack.emplace_back(nx, ny);
      }
    }
  }
  return {count, extent};
}

}  // namespace orlenta
