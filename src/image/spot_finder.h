#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "image/pattern_image.h"

namespace orlenta {

// A reflection found in a recorded pattern: its intensity-weighted centre in pixels (x along a
// row, y down, pixel centres at whole numbers), the background-subtracted intensity summed over
// the centroid window, and the peak above the background.
struct Found_Spot {
  double x_px = 0.0;
  double y_px = 0.0;
  double intensity = 0.0;
  double peak = 0.0;
};

// The undiffracted beam: its centre and the radius, in pixels, inside which no reflection is
// taken (its disc and the tail that stands above the noise).
struct Beam_Disc {
  double x_px = 0.0;
  double y_px = 0.0;
  double radius_px = 0.0;
};

struct Spot_Finder_Options {
  int background_tile_px = 32;           // side of the tiles whose medians form the background
  double threshold_sigma = 6.0;          // a maximum must stand this many noise sigmas above it
  int min_separation_px = 4;             // no two maxima closer than this (window radius)
  int centroid_radius_px = 3;            // the window of the centroid and the summed intensity
  std::optional<Beam_Disc> direct_beam;  // given centre and radius; found when empty
  std::size_t max_spots = 2000;          // the brightest ones are kept
};

struct Spot_Search {
  std::vector<Found_Spot> spots;  // brightest first
  std::optional<Beam_Disc> direct_beam;
  double noise_sigma = 0.0;  // of the smoothed, background-subtracted image, counts
};

// Background subtraction (bilinear between tile medians), a 3 x 3 smoothing, a robust noise
// estimate (1.4826 times the median absolute deviation), local maxima above the threshold,
// sub-pixel centroids; maxima inside the direct beam's disc are dropped.
Spot_Search find_spots(const Pattern_Image& image, const Spot_Finder_Options& options = {});

}  // namespace orlenta
