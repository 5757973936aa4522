// Elliptical distortion of a recording by the projector lenses, area-preserving, about the centre.
#pragma once

#include "image/ring_ellipse.h"

namespace orlenta {

// An offset from the pattern's centre in pixels: x along a row, y down a column.
struct Pixel_Offset {
  double dx_px = 0.0;
  double dy_px = 0.0;
};

// The elliptical distortion of the projector lenses: an offset from the centre is stretched by
// sqrt(1 + ellipticity) along the major axis and shrunk by as much across it, so areas keep
// their size and a circle of radius rho becomes an ellipse whose semi-axes have rho as their
// geometric mean, as Ring_Ellipse describes it.
struct Elliptical_Distortion {
  double ellipticity = 0.0;     // major over minor semi-axis, minus 1
  double major_axis_deg = 0.0;  // from +x toward +y (down the image)

  bool none() const { return ellipticity == 0.0; }
  friend bool operator==(const Elliptical_Distortion&, const Elliptical_Distortion&) = default;
};

// A symmetric 2 x 2 matrix acting on pixel offsets.
struct Offset_Matrix {
  double xx = 1.0;
  double xy = 0.0;
  double yy = 1.0;

  Pixel_Offset operator()(const Pixel_Offset& d) const {
    return {xx * d.dx_px + xy * d.dy_px, xy * d.dx_px + yy * d.dy_px};
  }
};

// The distortion a fitted ring ellipse shows.
Elliptical_Distortion distortion_of(const Ring_Ellipse& ellipse);

// D, taking an undistorted offset to the recorded one (determinant 1).
Offset_Matrix distortion_matrix(const Elliptical_Distortion& distortion);
// D^-1, taking a recorded offset to the undistorted one.
Offset_Matrix undistortion_matrix(const Elliptical_Distortion& distortion);

// The largest ellipticity taken as a lens distortion rather than a wrong input.
inline constexpr double max_ellipticity = 0.2;

// Whether the ellipticity is a finite number in [0, max_ellipticity) and the angle finite.
bool plausible_distortion(const Elliptical_Distortion& distortion);

}  // namespace orlenta
