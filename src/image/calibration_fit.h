// Fitting the centre, rotation and scale that lay simulated spots onto found ones.
#pragma once

#include <span>
#include <vector>

#include "base/result.h"
#include "image/detector_calibration.h"
#include "image/spot_finder.h"

namespace orlenta {

// A found spot matched to a simulated one.
struct Spot_Pair {
  Pixel_Point found;
  Reciprocal_Point simulated;
};

// Whether the fit may mirror the simulation: never, always, or whichever fits better.
enum class Flip_Choice { keep_unflipped, flipped, either };

struct Calibration_Fit {
  Detector_Calibration calibration;
  int matched = 0;           // pairs the fit used
  double residual_px = 0.0;  // root-mean-square distance of the pairs after the fit
};

// The least-squares centre, rotation and scale (a similarity transform, solved in closed form)
// that lay the simulated points of `pairs` onto the found ones; with Flip_Choice::either, both
// handednesses are solved and the smaller residual wins. A known lens distortion is held
// fixed: the similarity is fitted to the found points undistorted, and the calibration
// carries it. Needs two pairs that are not at one simulated point.
Result<Calibration_Fit> fit_calibration(std::span<const Spot_Pair> pairs,
                                        Flip_Choice flip = Flip_Choice::keep_unflipped,
                                        const Elliptical_Distortion& distortion = {});

// A simulated spot to be matched: position in nm^-1 and relative intensity. The undiffracted
// beam (the origin) is left out by the matcher, since the found spots leave it out.
struct Simulated_Spot {
  Reciprocal_Point g;
  double intensity = 1.0;
};

struct Match_Options {
  double start_tolerance_px = 8.0;  // pairs are taken within this distance at first
  double final_tolerance_px = 2.5;  // and within this one at the end
  int max_rounds = 12;
};

struct Spot_Match {
  Calibration_Fit fit;
  std::vector<Spot_Pair> pairs;
};

// From a starting calibration (flip and distortion kept): pairs each simulated spot with the
// nearest found spot within the tolerance when both are each other's nearest, refits, and repeats
// while the tolerance shrinks to its final value and the pairs change. Fails when fewer than two
// pairs are found.
Result<Spot_Match> match_and_fit(std::span<const Found_Spot> found,
                                 std::span<const Simulated_Spot> simulated,
                                 const Detector_Calibration& start,
                                 const Match_Options& options = {});

struct Search_Options {
  // Only simulated spots this close to the centre take part in the coarse search, where a step
  // of rotation or scale moves them little; the refinement then reaches out to the rest.
  double search_radius_px = 250;
  double tolerance_px = 5.0;  // a found spot counts when a simulated one falls this close
  // Steps of 0 are chosen to move a spot at the search radius by half the tolerance.
  double rotation_step_deg = 0.0;
  double scale_step = 0.0;     // relative
  double scale_spread = 0.04;  // relative: scales within start * (1 -+ spread) are tried
  Flip_Choice flip = Flip_Choice::keep_unflipped;
  int candidates_refined = 4;  // the best starts handed to match_and_fit
  Match_Options match;
};

// When the rotation is unknown: tries every rotation (and scales around the starting one, and
// the flip if allowed) about the starting centre with its distortion, with the simulated spots
// within the search radius, counts the found spots a simulated one falls on, and refines the best
// few with match_and_fit; the most pairs win, then the smaller residual.
Result<Spot_Match> search_calibration(std::span<const Found_Spot> found,
                                      std::span<const Simulated_Spot> simulated,
                                      const Detector_Calibration& start,
                                      const Search_Options& options = {});

}  // namespace orlenta
