// Finding the reflections and the direct beam of a recorded pattern, in pixels.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "image/detector_calibration.h"
#include "image/pattern_image.h"

namespace orlenta {

// A reflection found in a recorded pattern: its intensity-weighted centre in pixels (x along a
// row, y down, pixel centres at whole numbers), the background-subtracted intensity summed over
// the centroid window, the peak above the background, its width (the sigma of a Gaussian of the
// same half-maximum area), and whether it holds pixels at the detector's clipping level.
struct Found_Spot {
  double x_px = 0.0;
  double y_px = 0.0;
  double intensity = 0.0;
  double peak = 0.0;
  double size_px = 0.0;
  bool saturated = false;
};

// The undiffracted beam: its centre and the radius, in pixels, inside which no reflection is
// taken (its disc and the tail that stands above the noise).
struct Beam_Disc {
  double x_px = 0.0;
  double y_px = 0.0;
  double radius_px = 0.0;
};

// The sizes in pixels are those for spots of `reference_spot_sigma_px`; with `scale_to_spots`
// they grow with the width of the spots found in the image.
struct Spot_Finder_Options {
  int background_tile_px = 32;           // side of the tiles whose medians form the background
  double threshold_sigma = 6.0;          // a maximum must stand this many noise sigmas above it
  int min_separation_px = 4;             // no two maxima closer than this (window radius)
  int centroid_radius_px = 3;            // the window of the centroid and the summed intensity
  std::optional<Beam_Disc> direct_beam;  // given centre and radius; found when empty
  std::size_t max_spots = 2000;          // the brightest ones are kept
  bool scale_to_spots = true;
  double reference_spot_sigma_px = 1.5;
  // The median of each ring about the beam is taken off as well, so the halo leaves no spots.
  bool radial_background = true;
  // Where the beam is thought to be, only a first guess that the spots' pairs overrule; when
  // empty, the origin the file states, else the middle of the halo.
  std::optional<Pixel_Point> centre_hint;
};

struct Spot_Search {
  std::vector<Found_Spot> spots;  // brightest first
  std::optional<Beam_Disc> direct_beam;
  double noise_sigma = 0.0;    // median over the image of the local noise, smoothed residual
  double spot_sigma_px = 0.0;  // the typical width of the spots, which set the sizes used
  std::optional<float> saturation_level;  // the clipping level, when pixels sit at it
  // How the direct beam's centre was found: the Friedel pairs that agreed on it (0 when the
  // disc's rings gave it or it was given), the standard error of their midpoints, and whether
  // another place is nearly as good a centre of symmetry.
  int centre_votes = 0;
  double centre_uncertainty_px = 0.0;
  bool centre_ambiguous = false;
};

// Background subtraction (bilinear between tile medians, then the median of each ring about the
// beam), a box smoothing, a local noise level (1.4826 times the median absolute deviation of
// each tile, bilinear between tiles), local maxima above the threshold, sub-pixel centroids
// (over the whole plateau of a clipped spot); maxima inside the direct beam's disc are dropped.
// A first pass with the given sizes (over blocks of pixels when the image is larger than 1k)
// measures the spots' width and, from the Friedel pairs of the spots, the beam's place; a
// second pass uses the sizes and rings that follow unless the first already had them, and the
// pairs of its spots place the disc's centre to a fraction of a pixel.
Spot_Search find_spots(const Pattern_Image& image, const Spot_Finder_Options& options = {});

}  // namespace orlenta
