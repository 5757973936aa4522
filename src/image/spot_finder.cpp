#include "image/spot_finder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "image/beam_rings.h"
#include "image/image_plane.h"
#include "image/pattern_centre.h"

namespace orlenta {

namespace {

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
// The beam's core is looked for this far from the halo's centre, as a share of the smaller
// side (the tile medians place the halo coarsely).
constexpr double centre_search_share = 1.0 / 16;
// Images larger than this take their first look in blocks of pixels.
constexpr int first_look_side_px = 1024;

// The sizes of one pass, in pixels.
struct Pass_Sizes {
  int tile = 32;
  int smoothing = 1;  // half-width of the box
  int separation = 4;
  int centroid = 3;
};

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

// Intensity-weighted centroid of the positive residual in a window around (x, y), re-centred
// on each estimate; the intensity is the window's sum.
Found_Spot centroid(const Image_View& residual, int x, int y, int radius, int passes) {
  const Window_Centroid c = window_centroid(
      residual, {static_cast<double>(x), static_cast<double>(y)}, radius, 0.0F, passes);
  Found_Spot spot;
  spot.x_px = c.centre.x_px;
  spot.y_px = c.centre.y_px;
  spot.intensity = c.sum;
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
Pass_Result search_pass(const Pattern_Image& image, const Image_Plane& residual_in,
                        const Pass_Sizes& sizes, const std::optional<Pixel_Point>& centre,
                        const std::optional<Beam_Disc>& beam, const std::optional<float>& clipped,
                        double threshold_sigma) {
  const int w = image.width();
  const int h = image.height();
  Image_Plane residual = residual_in;
  if (centre) {
    subtract_rings(residual, centre->x_px, centre->y_px);
  }
  const Image_Plane smoothed = box_smooth(residual, sizes.smoothing);
  const Tile_Grid noise_tiles =
      tile_statistic(smoothed, sizes.tile, sample_step(sizes.tile), robust_sigma_of);
  const Image_Plane noise = interpolated(noise_tiles, w, h);
  Pass_Result result;
  std::vector<float> noise_values = noise_tiles.values;
  result.noise = median_of(noise_values);

  const Image_View raw = view_of(image);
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
std::pair<Image_Plane, Tile_Grid> tile_residual(const Image_View& raw, int tile) {
  Tile_Grid medians = tile_statistic(raw, tile, sample_step(tile), median_of);
  Image_Plane residual = interpolated(medians, raw.width, raw.height);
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
  const Image_View raw = view_of(image);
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
