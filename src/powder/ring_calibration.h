// Calibration of a recorded ring pattern against a ring standard.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "base/result.h"
#include "image/pattern_image.h"
#include "image/ring_fit.h"
#include "powder/ring_matching.h"

namespace orlenta {

struct Ring_Calibration_Options {
  Ring_Fit_Options fit;
  Ring_Match_Options match;
  // With both, the camera length follows from the scale: L = pixel size / (lambda x scale).
  std::optional<double> pixel_size_mm;
  std::optional<double> accvolt_kv;
};

// A recorded ring pattern calibrated against a ring standard: its ellipses, profile, indexed
// rings and the scale they give.
struct Ring_Calibration {
  Ring_Fit fit;
  Ring_Match match;
  std::optional<double> camera_length_m;
};

// Fits the rings of `image` and indexes them against the phases. A failure when the image shows
// no rings or the crystals' rings cannot be laid on them at all; a match that is not confident
// is returned as such (match.confident false, match.doubt saying why), and its scale is then no
// calibration.
Result<Ring_Calibration> calibrate_rings(const Pattern_Image& image,
                                         std::span<const Ring_Phase> phases,
                                         const Ring_Calibration_Options& options = {});

// The camera length in m that puts a reflection of q = scale x radius at its radius on a
// detector of `pixel_size_mm` pixels; nothing when a value is not positive and finite.
std::optional<double> camera_length_m(double scale_nm_inv_per_px, double pixel_size_mm,
                                      double accvolt_kv);

}  // namespace orlenta
