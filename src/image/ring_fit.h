// Fitting the centre and elliptical distortion of a ring pattern, and its rings.
#pragma once

#include <optional>
#include <vector>

#include "base/result.h"
#include "image/pattern_image.h"
#include "image/ring_ellipse.h"
#include "image/ring_profile.h"

namespace orlenta {

struct Ring_Fit_Options {
  // Where the search for the centre starts (px); without it, the centre of mass of the
  // counts above the image's median.
  std::optional<double> centre_x_px;
  std::optional<double> centre_y_px;
  int sectors = 48;          // azimuthal sectors in which each ring is located for the ellipse
  int fitted_rings = 8;      // the strongest rings of the profile that the ellipse is fitted to
  int rounds = 3;            // profile, sectors and ellipse fit, repeated on the fitted ellipse
  int min_ring_points = 24;  // sector positions needed for a fit of centre and ellipse
  Profile_Options profile;
  Peak_Options peaks;
};

// A ring pattern's centre and elliptical distortion, its profile along the fitted ellipses and
// the rings in it.
struct Ring_Fit {
  Ring_Ellipse ellipse;
  Radial_Profile profile;
  std::vector<Ring_Peak> peaks;  // by increasing radius
  int points_used = 0;           // sector positions of rings in the last ellipse fit
  double residual_px = 0.0;      // their root-mean-square distance from the fitted ellipses
};

// Finds the centre as the one that makes the azimuthal profile sharpest, then locates the
// strongest rings in azimuthal sectors and fits the common centre and distortion of the
// ellipses through those positions by least squares (outliers dropped), and integrates the
// image along them. A failure when the image shows no rings, or too few ring positions to fit.
Result<Ring_Fit> fit_ring_pattern(const Pattern_Image& image, const Ring_Fit_Options& options = {});

}  // namespace orlenta
