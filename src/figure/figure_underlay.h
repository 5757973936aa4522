// Recorded pattern shown under the simulated spots, and its pixel-to-mm mapping.
#pragma once

#include <memory>

#include "figure/fitted_rings.h"
#include "image/detector_calibration.h"
#include "image/display_mapping.h"
#include "image/pattern_image.h"

namespace orlenta {

// A recorded pattern shown under the simulated spots. The calibration takes a pixel to nm^-1
// (centre, rotation, scale, flip); the camera constant lambda L (nm mm) takes nm^-1 to the
// figure's mm. The mapping (limits and curve: linear, logarithmic or gamma) makes the greys.
// Rings fitted to the image are drawn over it.
struct Figure_Underlay {
  std::shared_ptr<const Pattern_Image> image;  // shared: a figure is rebuilt on every pass
  Detector_Calibration calibration;
  double camera_constant_nm_mm = 1.0;
  Display_Mapping mapping;
  Fitted_Rings rings;
};

// The figure's data position (mm, y up) of a pixel position of the image.
inline Reciprocal_Point underlay_position_mm(const Figure_Underlay& underlay,
                                             const Pixel_Point& p) {
  const Reciprocal_Point g = to_reciprocal(underlay.calibration, p);
  return {g.x_nm_inv * underlay.camera_constant_nm_mm, g.y_nm_inv * underlay.camera_constant_nm_mm};
}

// The image's pixel position under a data position of the figure (mm, y up): the inverse of
// underlay_position_mm.
inline Pixel_Point underlay_pixel(const Figure_Underlay& underlay, const Reciprocal_Point& mm) {
  return to_pixels(underlay.calibration, {mm.x_nm_inv / underlay.camera_constant_nm_mm,
                                          mm.y_nm_inv / underlay.camera_constant_nm_mm});
}

}  // namespace orlenta
