// Drawing a synthetic recorded pattern as a 16-bit camera records it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "image/calibration_fit.h"
#include "image/detector_calibration.h"
#include "image/pattern_image.h"

namespace orlenta {

// How a synthetic recorded pattern is drawn. Counts are detector counts of a 16-bit camera.
struct Synthetic_Setup {
  int width_px = 512;
  int height_px = 512;
  Detector_Calibration truth;      // where the simulated spots land
  double spot_sigma_px = 1.5;      // Gaussian width of a reflection
  double spot_peak_counts = 4000;  // peak of a reflection of intensity 1
  double beam_sigma_px = 4.0;
  double beam_peak_counts = 60000;  // the direct beam, clipped at the camera's full scale
  double background_counts = 40;    // flat part
  double diffuse_counts = 300;      // diffuse halo about the beam, falling as exp(-r / r0)
  double diffuse_length_px = 80;    // r0
  bool poisson_noise = true;
  std::uint32_t seed = 1;
  // The projector lenses' distortion about the true centre: the spots are stretched by
  // sqrt(1 + e) along the major axis (from +x toward +y, down) and shrunk by as much across it.
  double ellipticity = 0.0;
  double major_axis_deg = 0.0;
};

// The largest count of a 16-bit camera: brighter pixels saturate.
inline constexpr double full_scale_counts = 65535;

// Draws the spots (intensity relative to 1) as Gaussians, the direct beam at the centre, the
// background and, when asked, Poisson noise from a generator seeded with `seed`; values are
// rounded and clipped to 0..65535 as a 16-bit camera records them, and the image is stored as
// uint16.
Pattern_Image render_synthetic_pattern(std::span<const Simulated_Spot> spots,
                                       const Synthetic_Setup& setup);

// The pixels of a uint16-valued image as packed native bytes, for the writers.
std::vector<std::byte> uint16_pixels(const Pattern_Image& image);

}  // namespace orlenta
