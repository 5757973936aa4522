// The --rings option of orlenta-index: ring calibration of a recorded pattern, as JSON.
#pragma once

#include <array>
#include <memory>
#include <ostream>

#include "image/pattern_image.h"
#include "powder/ring_calibration.h"
#include "tools/cli_options.h"
#include "tools/image_options.h"

namespace orlenta {

// The switch that makes orlenta-index read a recorded pattern as a ring pattern.
inline constexpr std::array<Option_Row, 1> ring_option_rows{{
    {"rings", "",
     "with --image: a ring pattern of a polycrystal: fit its centre and elliptical distortion, "
     "index its rings against the crystal and fit the scale (--scale is then a starting value; "
     "with --pixel-size and --voltage also the camera length)"},
}};

// Throws Cli_Error for --rings without a recorded pattern.
void check_ring_option(const Option_Values& given);

// --image with --rings: the ring calibration of the recorded pattern against the crystal of the
// options; `image`, when given, holds the pixels in place of the file of `options`. Throws
// Cli_Error for options that do not go with it, an unreadable file or an image without rings.
Ring_Calibration run_ring_calibration(const Image_Options& options, const Option_Values& given,
                                      std::shared_ptr<const Pattern_Image> image = nullptr);

// One JSON object: "match" ("confident" or "no confident match", then "doubt"), with a
// confident match "calibration" {"centre_px", "scale_nm_inv_per_px", "ellipticity",
// "ellipse_angle_deg", and "camera_length_m" when known}; "rings" by radius, each with
// "radius_px" and "intensity" (its height over the background relative to the tallest ring),
// and with a confident match "q_nm_inv", and "d_nm", "hkl" and "phase" of the crystal's ring
// it is; "profile" with "q_nm_inv" (with a confident match, else "radius_px"), "intensity" and
// "background".
void write_ring_calibration_json(std::ostream& out, const Ring_Calibration& calibration);

}  // namespace orlenta
