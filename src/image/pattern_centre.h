// Finding where the undiffracted beam hits the detector from pairs of found spots.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "image/detector_calibration.h"
#include "image/spot_finder.h"

namespace orlenta {

// Where the undiffracted beam hits the detector, and how it was found.
struct Pattern_Centre {
  Pixel_Point centre;
  int votes = 0;  // spot pairs whose midpoint agreed; 0 when the beam's disc gave the centre
  // The standard error of the agreeing midpoints' mean; the disc's radius when it gave the
  // centre.
  double uncertainty_px = 0.0;
  // Another place, away from this one, is a centre of symmetry of the spots nearly as good.
  bool ambiguous = false;
};

struct Centre_Options {
  double tolerance_px = 1.5;     // midpoints this close vote together
  std::size_t max_spots = 200;   // the brightest spots vote; pairs grow as their square
  int min_votes = 3;             // fewer agreeing pairs fall back to the beam's disc
  double search_radius_px = 30;  // around the beam's disc, when one was found
  // Mates g and -g are about as bright: a pair whose weaker spot holds less than this share of
  // the stronger's intensity does not vote, and the others vote with the share squared.
  double intensity_ratio = 0.5;
  // A rival place whose score reaches this share of the best one makes the centre ambiguous.
  double ambiguity_ratio = 0.8;
};

// The centre of symmetry of the found spots in position and intensity: every pair of about
// equally bright spots votes for its midpoint, and the place most pairs agree on (refined as
// the mean of the agreeing midpoints) is the centre, since a pattern holds g and -g together
// and equally bright (a lattice is symmetric about each of its points in position only).
// Near the direct beam's disc when it is known, which is only a hint: a stop may hide the beam
// and clipping may make a reflection look like it. The disc's centre when too few pairs agree;
// nothing when neither is available.
std::optional<Pattern_Centre> find_pattern_centre(std::span<const Found_Spot> spots,
                                                  const std::optional<Beam_Disc>& beam,
                                                  const Centre_Options& options = {});

// How nearly two spots are equally bright, as mates g and -g are: the smaller intensity over the
// larger, 0 to 1 (0 when neither is bright).
double brightness_agreement(const Found_Spot& a, const Found_Spot& b);

// How well the found spots pair up as g and -g about `centre`: the mean over the `strong`
// brightest of the brightness agreement of a spot and its mate (the spot nearest its mirror,
// within `tolerance_px`); 0 for a spot with no mate, a mirror outside the image (by
// `margin_px`) or a spot at the centre. A pattern is symmetric in position about every point
// of its net, in intensity only about the direct beam. Nothing when fewer than three spots
// are found.
std::optional<double> friedel_agreement(std::span<const Found_Spot> spots, std::size_t strong,
                                        const Pixel_Point& centre, int width_px, int height_px,
                                        double tolerance_px, double margin_px);

}  // namespace orlenta
