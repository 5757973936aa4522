/*
 * Maps points between the simulated pattern and the recorded image in both directions.
 * to_reciprocal undoes the steps of to_pixels in reverse order, so a change to one needs its
 * inverse in the other.
 */
#include "image/detector_calibration.h"

#include <cmath>

#include "base/units.h"

namespace orlenta {

Pixel_Point to_pixels(const Detector_Calibration& c, const Reciprocal_Point& g) {
  const double u = c.flip ? -g.x_nm_inv : g.x_nm_inv;
  const double v = g.y_nm_inv;
  const double cos_r = std::cos(radians(c.rotation_deg));
  const double sin_r = std::sin(radians(c.rotation_deg));
  const double turned_x = cos_r * u - sin_r * v;
  const double turned_y = sin_r * u + cos_r * v;
  if (c.distortion.none()) {
    // Unturned, with scale 0.02 and centre (100, 100), g = (1, 2) lands at (150, 0).
    return {c.centre_x_px + turned_x / c.scale_nm_inv_per_px,
            c.centre_y_px - turned_y / c.scale_nm_inv_per_px};
  }
  // The distortion acts on pixel offsets whose y already runs down, hence the minus sign before
  // it.
  const Pixel_Offset d = distortion_matrix(c.distortion)(
      {turned_x / c.scale_nm_inv_per_px, -turned_y / c.scale_nm_inv_per_px});
  return {c.centre_x_px + d.dx_px, c.centre_y_px + d.dy_px};
}

Reciprocal_Point to_reciprocal(const Detector_Calibration& c, const Pixel_Point& p) {
  Pixel_Offset d{p.x_px - c.centre_x_px, p.y_px - c.centre_y_px};
  if (!c.distortion.none()) {
    d = undistortion_matrix(c.distortion)(d);
  }
  const double turned_x = d.dx_px * c.scale_nm_inv_per_px;
  const double turned_y = -d.dy_px * c.scale_nm_inv_per_px;
  const double cos_r = std::cos(radians(c.rotation_deg));
  const double sin_r = std::sin(radians(c.rotation_deg));
  // The transpose of the rotation in to_pixels, which is its inverse.
  const double u = cos_r * turned_x + sin_r * turned_y;
  const double v = -sin_r * turned_x + cos_r * turned_y;
  return {c.flip ? -u : u, v};
}

double scale_from_camera(double camera_constant_nm_mm, double pixel_size_mm) {
  return pixel_size_mm / camera_constant_nm_mm;
}

}  // namespace orlenta
