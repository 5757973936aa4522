// The ring profile plot: a recording's azimuthal profile against q, with a standard's rings.
#pragma once

#include <QPointF>
#include <QRectF>
#include <string>
#include <vector>

#include "powder/ring_calibration.h"

class QPainter;

namespace orlenta {

// A ring of the standard marked on the profile: its q and "(h k l)"; `found` when the
// calibration indexed a measured ring as it.
struct Profile_Mark {
  double q_nm_inv = 0.0;
  std::string label;
  bool found = false;
};

// The profile (mean counts per pixel along the fitted ellipses) and its background against q
// (nm^-1), the part shown, and the standard's rings in it.
struct Ring_Profile_Plot {
  std::vector<double> q_nm_inv;
  std::vector<double> intensity;
  std::vector<double> background;
  double q_lo = 0.0;
  double q_hi = 1.0;
  std::vector<Profile_Mark> marks;
  std::string title;
};

// The standard's rings fainter than this fraction of its strongest are not marked.
inline constexpr double min_mark_intensity = 0.02;

// The plot of a confident calibration against its standard: q from the profile's radii at the
// fitted scale, shown from inside the first measured ring to a little beyond the last, with the
// standard's rings in that span marked.
Ring_Profile_Plot ring_profile_plot(const Ring_Calibration& calibration, const Ring_Phase& standard,
                                    std::string title);

// The plot's size, inches; the screen shows it at screen_pixels_per_inch.
inline constexpr double ring_profile_width_in = 7.0;
inline constexpr double ring_profile_height_in = 4.0;

// Where the plot puts its values at a resolution, device units of paint_ring_profile.
struct Ring_Profile_Layout {
  QRectF area;  // the plot area; the frame runs along its edges
  double q_lo = 0.0;
  double q_hi = 1.0;
  double intensity_lo = 0.0;
  double intensity_hi = 1.0;

  QPointF at(double q_nm_inv, double intensity) const;
};

Ring_Profile_Layout ring_profile_layout(const Ring_Profile_Plot& plot, double dots_per_inch);

// Paints the plot (axes with ticks, the profile, its background dashed, the marked rings with
// their labels) with its top-left corner at the painter's origin, at `dots_per_inch` device
// units per inch; every resolution gives the same picture.
void paint_ring_profile(QPainter& painter, const Ring_Profile_Plot& plot, double dots_per_inch);

}  // namespace orlenta
