// Azimuthal profile of a ring pattern against radius (px), its background and its peaks.
#pragma once

#include <limits>
#include <span>
#include <vector>

#include "image/pattern_image.h"
#include "image/ring_ellipse.h"

namespace orlenta {

// The azimuthal mean of a ring pattern against the true radius of its ellipses, with the
// smooth background under the rings. Bin b holds radii [b, b + 1) x bin_px; each pixel is
// shared between the two bins nearest its radius.
struct Radial_Profile {
  double bin_px = 0.5;
  std::vector<double> intensity;   // mean counts per pixel
  std::vector<double> background;  // the lower envelope under the rings
  std::vector<double> pixels;      // the pixel weight each bin holds

  double radius_px(std::size_t bin) const { return (static_cast<double>(bin) + 0.5) * bin_px; }
};

struct Profile_Options {
  double bin_px = 0.5;
  // Wider than a ring, narrower than the background's bends: the background follows what is
  // smooth on this scale and passes under what is narrower.
  double background_window_px = 14.0;
  // Pixels at or above this value (a saturated direct beam) are left out.
  double saturation = std::numeric_limits<double>::infinity();
};

// The median absolute deviation of a normal variable is this fraction of its sigma.
inline constexpr double mad_per_sigma = 0.6744897501960817;

// The median of `values`, the upper middle one of an even count; 0 for none.
double median_of(std::vector<double> values);

// The largest value a pixel of `type` holds, where an integer camera saturates; infinity for
// floating-point and colour pixels.
double full_scale_of(Pixel_Type type);

// The profile of `image` along the ellipses of `ellipse`, out to the farthest corner.
Radial_Profile integrate_rings(const Pattern_Image& image, const Ring_Ellipse& ellipse,
                               const Profile_Options& options = {});

// The background of a profile: peak clipping, each value replaced by the mean of its
// neighbours `window` bins away when that is lower, for windows of 1 bin up to `window_bins`.
std::vector<double> clipped_background(std::span<const double> values, int window_bins);

// A ring in a profile.
struct Ring_Peak {
  double radius_px = 0.0;     // sub-pixel, from a Gaussian through the top of the peak
  double height = 0.0;        // above the background, counts per pixel
  double width_px = 0.0;      // half width at half height
  double significance = 0.0;  // height over the local noise of the profile
};

struct Peak_Options {
  double min_radius_px = 12.0;    // the direct beam's flank lies inside
  double min_significance = 6.0;  // heights over the local noise
  double noise_window_px = 20.0;  // the noise is taken within this distance of a peak
};

// The peaks of a profile's intensity above its background, by increasing radius.
std::vector<Ring_Peak> find_ring_peaks(const Radial_Profile& profile,
                                       const Peak_Options& options = {});

// The sub-bin position of the maximum of `values` near bin `top`: the vertex of a parabola
// fitted to the logarithms of the three bins about the top and of the further bins above half
// its value (a Gaussian), else through the three values themselves. In bins, bin b at b.
double peak_position(std::span<const double> values, std::size_t top);

}  // namespace orlenta
