// How the simulated pattern (nm^-1) lies on the recorded image (pixels).
#pragma once

#include "image/elliptical_distortion.h"

namespace orlenta {

// A point of the recorded image in pixels: x along a row, y down the image.
struct Pixel_Point {
  double x_px = 0.0;
  double y_px = 0.0;
};

// A point of the simulated pattern in the detector plane, nm^-1: x to the right, y up, as the
// pattern is drawn (a spot at x_mm, y_mm on the screen lies at x_mm / (lambda L) with the
// wavelength in nm and the camera length L in mm).
struct Reciprocal_Point {
  double x_nm_inv = 0.0;
  double y_nm_inv = 0.0;
};

// How the simulation lies on the recorded image: the simulated x is mirrored when `flip` is
// set, then turned counterclockwise (as seen on the screen) by `rotation_deg`, divided by the
// scale and placed at the centre, the image's y running down; last the lenses' distortion
// stretches it about the centre (none by default).
struct Detector_Calibration {
  double centre_x_px = 0.0;
  double centre_y_px = 0.0;
  double rotation_deg = 0.0;
  double scale_nm_inv_per_px = 1.0;
  bool flip = false;
  Elliptical_Distortion distortion{};
};

Pixel_Point to_pixels(const Detector_Calibration& calibration, const Reciprocal_Point& g);
Reciprocal_Point to_reciprocal(const Detector_Calibration& calibration, const Pixel_Point& p);

// The camera constant lambda L in nm mm (wavelength in nm, camera length in mm) and the
// detector's pixel size in mm give the scale: nm^-1 per pixel = pixel size / (lambda L).
double scale_from_camera(double camera_constant_nm_mm, double pixel_size_mm);

}  // namespace orlenta
