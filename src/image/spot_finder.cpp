#include "image/spot_finder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <unordered_set>

#include "image/pattern_centre.h"

namespace orlenta {

namespace {

// The ratio of the standard deviation to the median absolute deviation of a normal variable,
// and to the mean absolute deviation, which stands in when data of few distinct levels have a
// zero median deviation.
constexpr double mad_to_sigma = 1.4826;
constexpr double mean_abs_to_sigma = 1.2533;
constexpr double smallest_sigma = 1e-6;
// At least this many pixels at the image's maximum make it a clipping level.
constexpr std::size_t clipped_pixels = 4;
// Spots this many noise sigmas high, and at most this many, measure the spots' width.
constexpr double sizing_sigma = 20.0;
constexpr std::size_t sizing_spots = 50;
constexpr std::size_t min_sizing_spots = 3;
// The widest spot measured, in pixels of half-maximum area.
constexpr std::size_t max_sizing_area = 20000;
// Sizes grow with the spots only when they are this much wider than the reference.
constexpr double min_size_factor = 1.2;
// The rings of the radial background reach a quarter of the image's smaller side and fade
// out over their last fifth.
constexpr double radial_reach = 0.25;
constexpr double radial_fade = 0.2;
// The beam's core is looked for this far from the halo's centre, as a share of the smaller
// side (the tile medians place the halo coarsely).
constexpr double centre_search_share = 1.0 / 16;
// The beam's disc covers at most this share of the smaller side.
constexpr double max_disc_share = 0.05;
// Images larger than this take their first look in blocks of pixels.
constexpr int first_look_side_px = 1024;

// Row-major values read in place: the image's own or a plane's.
struct View {
  int width = 0;
  int height = 0;
  const float* data = nullptr;
  float at(int x, int y) const { return data[index(x, y)]; }
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
  }
};

struct Plane {
  int width = 0;
  int height = 0;
  std::vector<float> values;
  float at(int x, int y) const { return values[index(x, y)]; }
  float& at(int x, int y) { return values[index(x, y)]; }
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
  }
  operator View() const { return {width, height, values.data()}; }  // NOLINT: a plane is a view
};

View view_of(const Pattern_Image& image) {
  return {image.width(), image.height(), image.values().data()};
}

// The sizes of one pass, in pixels.
struct Pass_Sizes {
  int tile = 32;
  int smoothing = 1;  // half-width of the box
  int separation = 4;
  int centroid = 3;
};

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
Tile_Grid tile_statistic(const View& plane, int tile, int step, Statistic statistic) {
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

// A tile's statistics take about this many pixels.
constexpr int tile_samples = 256;

int sample_step(int tile) {
  return std::max(1, static_cast<int>(tile / std::sqrt(static_cast<double>(tile_samples))));
}

float median_of(std::vector<float>& values) {
  auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// 1.4826 times the median absolute deviation from the median.
float robust_sigma_of(std::vector<float>& values) {
  const float median = median_of(values);
  double mean_abs = 0;
  for (float& v : values) {
    v = std::fabs(v - median);
    mean_abs += v;
  }
  mean_abs /= static_cast<double>(values.size());
  const double mad = median_of(values);
  return static_cast<float>(
      std::max({mad_to_sigma * mad, mad > 0 ? 0.0 : mean_abs_to_sigma * mean_abs, smallest_sigma}));
}

// The tile values interpolated bilinearly between tile centres.
Plane interpolated(const Tile_Grid& grid, int w, int h) {
  Plane out{w, h, std::vector<float>(static_cast<std::size_t>(w) * h)};
  struct Step {
    int low = 0;
    int high = 0;
    float f = 0;
  };
  const auto steps = [&](int pixels, int count) {
    std::vector<Step> out_steps(static_cast<std::size_t>(pixels));
    for (int p = 0; p < pixels; ++p) {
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

// The mean over the (2 r + 1)^2 box (clipped at the border), which lifts a spot of a few
// pixels above the pixel noise; running sums, so its cost does not grow with r.
Plane box_smooth(const View& in, int r) {
  const int w = in.width;
  const int h = in.height;
  Plane rows{w, h, std::vector<float>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
  std::vector<double> sums(static_cast<std::size_t>(std::max(w, h)) + 1);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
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
  Plane out{w, h, std::vector<float>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
  std::vector<double> columns(static_cast<std::size_t>(w), 0.0);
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

// The median of each ring one pixel wide about `centre`, out to `reach` pixels.
std::vector<float> ring_medians(const View& plane, double cx, double cy, int reach) {
  std::vector<std::vector<float>> rings(static_cast<std::size_t>(reach));
  const int x0 = std::max(0, static_cast<int>(cx) - reach);
  const int x1 = std::min(plane.width - 1, static_cast<int>(cx) + reach);
  const int y0 = std::max(0, static_cast<int>(cy) - reach);
  const int y1 = std::min(plane.height - 1, static_cast<int>(cy) + reach);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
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

// Takes the ring medians about the beam off the residual: linear between rings, fading out
// towards the rings' reach.
void subtract_rings(Plane& residual, double cx, double cy) {
  const int reach =
      std::max(4, static_cast<int>(radial_reach * std::min(residual.width, residual.height)));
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
      const auto k = static_cast<std::size_t>(t);
      const double f = t - static_cast<double>(k);
      const double level = medians[k] * (1 - f) + medians[std::min(k + 1, medians.size() - 1)] * f;
      const double weight = d < fade_from ? 1.0 : (reach - 1 - d) / (reach - 1 - fade_from);
      residual.at(x, y) -= static_cast<float>(weight * level);
    }
  }
}

// The clipping level: the image's maximum when several pixels sit at it.
std::optional<float> clipping_level(const Pattern_Image& image) {
  const auto top = static_cast<float>(image.max());
  if (!(image.max() > image.min())) {
    return std::nullopt;
  }
  std::size_t count = 0;
  for (float v : image.values()) {
    count += v >= top ? 1 : 0;
    if (count >= clipped_pixels) {
      return top;
    }
  }
  return std::nullopt;
}

// The first guess of the beam: the centroid of the tiles whose median stands above half the
// highest one (spots do not move a median; the beam's halo does, and a stop's rod only dims
// its own tiles).
Pixel_Point halo_centre(const Tile_Grid& medians) {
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
  return {(gx + 0.5) * medians.tile - 0.5, (gy + 0.5) * medians.tile - 0.5};
}

// Grows the region of 4-connected pixels from (x, y) that satisfy `inside`, up to `limit`
// pixels; gives their count and the farthest any lies from (x, y) along an axis.
template <typename Inside>
std::pair<std::size_t, int> grow_region(const View& plane, int x, int y, std::size_t limit,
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

// The beam's core near the first guess: the brightest pixel within `reach` (of a plateau the
// one nearest the guess), refined as the
// centroid of the residual above half its peak; the guess itself when nothing stands out.
Pixel_Point beam_core(const View& raw, const View& residual, const Pixel_Point& guess,
                      double reach) {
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
  if (!(half > 0)) {
    return guess;
  }
  const int extent =
      grow_region(residual, bx, by, max_sizing_area, [&](float u) { return u > half; }).second + 2;
  double cx = bx;
  double cy = by;
  for (int pass = 0; pass < 2; ++pass) {
    double sx = 0;
    double sy = 0;
    double sw = 0;
    for (int y = std::max(0, static_cast<int>(cy) - extent);
         y <= std::min(raw.height - 1, static_cast<int>(cy) + extent); ++y) {
      for (int x = std::max(0, static_cast<int>(cx) - extent);
           x <= std::min(raw.width - 1, static_cast<int>(cx) + extent); ++x) {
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
  return {cx, cy};
}

// The beam's disc about `centre`: from the ring medians of the image, the ring where they peak
// (the centre itself, or the edge of a stop's rod), and out from there twice the distance to
// where they fall to half that peak, plus two spot widths; nothing when no ring stands out.
std::optional<Beam_Disc> beam_disc(const Pattern_Image& image, const Pixel_Point& centre,
                                   double noise, double spot_sigma) {
  const int reach = std::max(8, std::min(image.width(), image.height()) / 8);
  const std::vector<float> rings = ring_medians(view_of(image), centre.x_px, centre.y_px, reach);
  const float far = rings.back();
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
  const double radius = peak_ring + 2.0 * (half_ring - peak_ring) + 2 * spot_sigma;
  return Beam_Disc{centre.x_px, centre.y_px,
                   std::min(radius, max_disc_share * std::min(image.width(), image.height()))};
}

// Intensity-weighted centroid of the positive residual in a window around (x, y), re-centred
// on each estimate.
Found_Spot centroid(const View& residual, int x, int y, int radius, int passes) {
  double cx = x;
  double cy = y;
  double sum = 0;
  for (int pass = 0; pass < passes; ++pass) {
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
  Found_Spot spot;
  spot.x_px = cx;
  spot.y_px = cy;
  spot.intensity = sum;
  spot.peak = residual.at(x, y);
  return spot;
}

// Drops every spot whose centre lies within `separation` of a brighter one (a clipped plateau
// or a wide spot can hold several maxima).
void merge_close(std::vector<Found_Spot>& spots, double separation) {
  std::sort(spots.begin(), spots.end(),
            [](const Found_Spot& a, const Found_Spot& b) { return a.intensity > b.intensity; });
  std::vector<Found_Spot> kept;
  for (const Found_Spot& s : spots) {
    const bool near_brighter = std::any_of(kept.begin(), kept.end(), [&](const Found_Spot& k) {
      return std::fabs(k.x_px - s.x_px) < separation && std::fabs(k.y_px - s.y_px) < separation &&
             std::hypot(k.x_px - s.x_px, k.y_px - s.y_px) < separation;
    });
    if (!near_brighter) {
      kept.push_back(s);
    }
  }
  spots = std::move(kept);
}

struct Pass_Result {
  std::vector<Found_Spot> spots;
  double noise = 0;
};

// One search with fixed sizes, ring background about `centre` when given, and no maximum
// inside `beam`.
Pass_Result search_pass(const Pattern_Image& image, const Plane& residual_in,
                        const Pass_Sizes& sizes, const std::optional<Pixel_Point>& centre,
                        const std::optional<Beam_Disc>& beam, const std::optional<float>& clipped,
                        double threshold_sigma) {
  const int w = image.width();
  const int h = image.height();
  Plane residual = residual_in;
  if (centre) {
    subtract_rings(residual, centre->x_px, centre->y_px);
  }
  const Plane smoothed = box_smooth(residual, sizes.smoothing);
  const Tile_Grid noise_tiles =
      tile_statistic(smoothed, sizes.tile, sample_step(sizes.tile), robust_sigma_of);
  const Plane noise = interpolated(noise_tiles, w, h);
  Pass_Result result;
  std::vector<float> noise_values = noise_tiles.values;
  result.noise = median_of(noise_values);

  const View raw = view_of(image);
  // A box of half-width b widens a spot's variance by ((2 b + 1)^2 - 1) / 12 on each axis.
  const double box_variance =
      ((2.0 * sizes.smoothing + 1) * (2.0 * sizes.smoothing + 1) - 1) / 12.0;
  const int r = std::max(1, sizes.separation);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float v = smoothed.at(x, y);
      if (v <= threshold_sigma * noise.at(x, y)) {
        continue;
      }
      // A maximum of its window; of equal values the first in reading order wins. The eight
      // neighbours first, which turn away most pixels of a spot's flank at once.
      bool highest = true;
      for (int dy = std::max(0, y - 1); dy <= std::min(h - 1, y + 1) && highest; ++dy) {
        for (int dx = std::max(0, x - 1); dx <= std::min(w - 1, x + 1); ++dx) {
          const float u = smoothed.at(dx, dy);
          if (u > v || (u == v && (dy < y || (dy == y && dx < x)))) {
            highest = false;
            break;
          }
        }
      }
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
      if (!highest || (beam && std::hypot(x - beam->x_px, y - beam->y_px) <= beam->radius_px)) {
        continue;
      }
      // A clipped spot: its centroid over the whole plateau and a margin, re-centred until it
      // settles on the plateau's middle.
      int radius = sizes.centroid;
      int passes = 2;
      bool saturated = false;
      if (clipped) {
        const int from_x = std::clamp(x, 0, w - 1);
        const int from_y = std::clamp(y, 0, h - 1);
        int best_x = from_x;
        int best_y = from_y;
        for (int dy = -sizes.smoothing; dy <= sizes.smoothing; ++dy) {
          for (int dx = -sizes.smoothing; dx <= sizes.smoothing; ++dx) {
            const int px = std::clamp(from_x + dx, 0, w - 1);
            const int py = std::clamp(from_y + dy, 0, h - 1);
            if (raw.at(px, py) > raw.at(best_x, best_y)) {
              best_x = px;
              best_y = py;
            }
          }
        }
        if (raw.at(best_x, best_y) >= *clipped) {
          const auto [area, extent] = grow_region(raw, best_x, best_y, max_sizing_area,
                                                  [&](float u) { return u >= *clipped; });
          saturated = true;
          radius = std::max(radius, extent + sizes.centroid);
          passes = 4;
        }
      }
      Found_Spot spot = centroid(residual, x, y, radius, passes);
      spot.saturated = saturated;
      const float half = 0.5F * v;
      const std::size_t area =
          grow_region(smoothed, x, y, max_sizing_area, [&](float u) { return u >= half; }).first;
      spot.size_px = std::sqrt(std::max(
          0.0,
          static_cast<double>(area) / (2 * std::numbers::pi * std::numbers::ln2) - box_variance));
      result.spots.push_back(spot);
    }
  }
  merge_close(result.spots, r);
  return result;
}

// The median width of the strong unclipped spots; nothing when too few are strong.
std::optional<double> typical_width(const std::vector<Found_Spot>& spots, double noise) {
  std::vector<float> widths;
  for (const Found_Spot& s : spots) {
    if (!s.saturated && s.peak >= sizing_sigma * noise && s.size_px > 0) {
      widths.push_back(static_cast<float>(s.size_px));
      if (widths.size() >= sizing_spots) {
        break;
      }
    }
  }
  if (widths.size() < min_sizing_spots) {
    return std::nullopt;
  }
  return median_of(widths);
}

Pass_Sizes scaled(const Spot_Finder_Options& options, double factor) {
  const auto grown = [factor](int px) { return static_cast<int>(std::lround(px * factor)); };
  return {grown(options.background_tile_px), std::max(1, grown(1)),
          grown(options.min_separation_px), grown(options.centroid_radius_px)};
}

// The residual after the tile medians, and the medians.
std::pair<Plane, Tile_Grid> tile_residual(const View& raw, int tile) {
  Tile_Grid medians = tile_statistic(raw, tile, sample_step(tile), median_of);
  Plane residual = interpolated(medians, raw.width, raw.height);
  for (std::size_t i = 0; i < residual.values.size(); ++i) {
    residual.values[i] = raw.data[i] - residual.values[i];
  }
  return {std::move(residual), std::move(medians)};
}

// The mean of each `bin` x `bin` block (the last ones cut at the border).
Pattern_Image binned(const Pattern_Image& image, int bin) {
  const int w = (image.width() + bin - 1) / bin;
  const int h = (image.height() + bin - 1) / bin;
  std::vector<double> sums(static_cast<std::size_t>(w) * h);
  std::vector<int> counts(sums.size());
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const std::size_t i =
          static_cast<std::size_t>(y / bin) * w + static_cast<std::size_t>(x / bin);
      sums[i] += image.at(x, y);
      ++counts[i];
    }
  }
  std::vector<float> values(sums.size());
  for (std::size_t i = 0; i < sums.size(); ++i) {
    values[i] = static_cast<float>(sums[i] / counts[i]);
  }
  return Pattern_Image::from_values(w, h, image.pixel_type(), std::move(values)).value();
}

// What a first pass with the given sizes tells: the spots' width, the beam's place (from the
// Friedel pairs when they agree) and the noise; and the pass itself, with the centre of its
// rings and its disc, which may stand as the result.
struct First_Look {
  double spot_sigma_px = 0;
  Pixel_Point centre;
  double noise = 0;
  Pass_Result pass;
  Pixel_Point rings_centre;
  std::optional<Beam_Disc> beam;
};

First_Look first_look(const Pattern_Image& image, const Spot_Finder_Options& options) {
  const View raw = view_of(image);
  const Pass_Sizes sizes = scaled(options, 1.0);
  const auto [residual, medians] = tile_residual(raw, sizes.tile);
  First_Look look;
  look.rings_centre =
      options.direct_beam
          ? Pixel_Point{options.direct_beam->x_px, options.direct_beam->y_px}
          : beam_core(raw, residual, options.centre_hint.value_or(halo_centre(medians)),
                      centre_search_share * std::min(image.width(), image.height()));
  look.beam = options.direct_beam
                  ? options.direct_beam
                  : beam_disc(image, look.rings_centre, 0.0, options.reference_spot_sigma_px);
  look.pass =
      search_pass(image, residual, sizes,
                  options.radial_background ? std::optional{look.rings_centre} : std::nullopt,
                  look.beam, clipping_level(image), options.threshold_sigma);
  look.spot_sigma_px =
      typical_width(look.pass.spots, look.pass.noise).value_or(options.reference_spot_sigma_px);
  look.noise = look.pass.noise;
  look.centre = look.rings_centre;
  if (!options.direct_beam) {
    // Over the whole image: the guess may be a reflection beside a stop's rod.
    if (const std::optional<Pattern_Centre> symmetric =
            find_pattern_centre(look.pass.spots, std::nullopt);
        symmetric && symmetric->votes > 0) {
      look.centre = symmetric->centre;
    }
  }
  return look;
}

// The first guess of the beam's place in the full image: the one given, else the file's
// origin when it lies on the image.
std::optional<Pixel_Point> centre_hint(const Pattern_Image& image,
                                       const Spot_Finder_Options& options) {
  if (options.centre_hint) {
    return options.centre_hint;
  }
  if (image.calibration() && image.calibration()->origin) {
    const Calibration_Origin& origin = *image.calibration()->origin;
    if (origin.x_px >= 0 && origin.y_px >= 0 && origin.x_px <= image.width() - 1 &&
        origin.y_px <= image.height() - 1) {
      return Pixel_Point{origin.x_px, origin.y_px};
    }
  }
  return std::nullopt;
}

}  // namespace

Spot_Search find_spots(const Pattern_Image& image, const Spot_Finder_Options& options) {
  Spot_Search search;
  if (image.values().empty()) {
    return search;
  }
  const int w = image.width();
  const int h = image.height();
  search.saturation_level = clipping_level(image);

  // The first look at a large image takes blocks of pixels together: the spots' width and the
  // beam's place come out as well, at a fraction of the cost.
  const int bin = std::max(1, std::min(w, h) / first_look_side_px);
  const std::optional<Pixel_Point> hint = centre_hint(image, options);
  First_Look look;
  if (bin > 1) {
    Spot_Finder_Options coarse = options;
    coarse.centre_hint = hint;
    if (coarse.direct_beam) {
      coarse.direct_beam = Beam_Disc{(coarse.direct_beam->x_px + 0.5) / bin - 0.5,
                                     (coarse.direct_beam->y_px + 0.5) / bin - 0.5,
                                     coarse.direct_beam->radius_px / bin};
    }
    if (coarse.centre_hint) {
      coarse.centre_hint = Pixel_Point{(coarse.centre_hint->x_px + 0.5) / bin - 0.5,
                                       (coarse.centre_hint->y_px + 0.5) / bin - 0.5};
    }
    look = first_look(binned(image, bin), coarse);
    look.centre = {(look.centre.x_px + 0.5) * bin - 0.5, (look.centre.y_px + 0.5) * bin - 0.5};
    // A block of b pixels adds b^2 / 12 to a spot's variance, in binned pixels 1 / 12.
    look.spot_sigma_px =
        bin * std::sqrt(std::max(look.spot_sigma_px * look.spot_sigma_px - 1.0 / 12, 0.0));
  } else {
    Spot_Finder_Options full = options;
    full.centre_hint = hint;
    look = first_look(image, full);
  }
  search.spot_sigma_px = look.spot_sigma_px;

  const double factor = look.spot_sigma_px / options.reference_spot_sigma_px;
  const Pass_Sizes sizes =
      scaled(options, options.scale_to_spots && factor > min_size_factor ? factor : 1.0);
  const Pixel_Point centre = options.direct_beam
                                 ? Pixel_Point{options.direct_beam->x_px, options.direct_beam->y_px}
                                 : look.centre;
  // The first pass stands when it was made at full size with these sizes about this centre.
  const bool first_stands =
      bin == 1 && sizes.tile == options.background_tile_px &&
      std::hypot(centre.x_px - look.rings_centre.x_px, centre.y_px - look.rings_centre.y_px) <= 1.0;
  std::optional<Beam_Disc> beam = options.direct_beam;
  Pass_Result pass;
  const Beam_Disc no_disc{centre.x_px, centre.y_px, 0.0};
  if (first_stands) {
    beam = look.beam.value_or(no_disc);
    pass = std::move(look.pass);
  } else {
    if (!beam) {
      beam = beam_disc(image, centre, look.noise, look.spot_sigma_px).value_or(no_disc);
    }
    pass = search_pass(image, tile_residual(view_of(image), sizes.tile).first, sizes,
                       options.radial_background ? std::optional{centre} : std::nullopt, beam,
                       search.saturation_level, options.threshold_sigma);
  }
  search.spots = std::move(pass.spots);
  search.noise_sigma = pass.noise;
  search.direct_beam = beam;
  if (!options.direct_beam) {
    if (const std::optional<Pattern_Centre> symmetric = find_pattern_centre(search.spots, beam);
        symmetric && symmetric->votes > 0) {
      search.direct_beam->x_px = symmetric->centre.x_px;
      search.direct_beam->y_px = symmetric->centre.y_px;
      search.centre_votes = symmetric->votes;
      search.centre_uncertainty_px = symmetric->uncertainty_px;
      search.centre_ambiguous = symmetric->ambiguous;
    }
  }
  if (search.spots.size() > options.max_spots) {
    search.spots.resize(options.max_spots);
  }
  return search;
}

}  // namespace orlenta
