// A camera calibration from a ring standard, kept under a name for later recordings.
#pragma once

#include <optional>
#include <string>

namespace orlenta {

// A camera's calibration from a ring standard, under a name ("200 kV, 300 mm"): the scale and
// the elliptical distortion of its recordings, and the voltage and camera constant of the pass
// it was made in.
struct Calibration_Profile {
  std::string name;
  double scale_nm_inv_per_px = 0.0;
  double ellipticity = 0.0;        // major over minor semi-axis, minus 1
  double ellipse_angle_deg = 0.0;  // of the major axis, from +x toward +y (down the image)
  double accvolt_kv = 0.0;
  double camera_m = 0.0;                  // the pass's camera constant
  std::optional<double> camera_length_m;  // from the scale, when the pixel size was known
  friend bool operator==(const Calibration_Profile&, const Calibration_Profile&) = default;
};

}  // namespace orlenta
