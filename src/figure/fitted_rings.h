// Rings fitted to a recorded ring pattern, in the image's pixels, to draw over it.
#pragma once

#include <vector>

#include "image/detector_calibration.h"
#include "image/ring_ellipse.h"

namespace orlenta {

// The rings of a calibration on the image: one ellipse shape, a true radius (px) a ring.
struct Fitted_Rings {
  Ring_Ellipse ellipse;
  std::vector<double> radii_px;
};

// The image positions of the ring of true radius `radius_px`, `points` of them around it.
std::vector<Pixel_Point> fitted_ring_points(const Ring_Ellipse& ellipse, double radius_px,
                                            int points);

}  // namespace orlenta
