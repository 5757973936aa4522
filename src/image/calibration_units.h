// A file's calibration units in nm^-1, and its scale in nm^-1 per pixel.
#pragma once

#include <optional>
#include <string_view>

#include "image/pattern_image.h"

namespace orlenta {

// How many nm^-1 one reciprocal unit of a file's calibration is: 1 for "1/nm" (the common
// unit of recorded diffraction patterns), 10 for "1/A" (a reciprocal angstrom), 1000 for
// "1/pm"; nothing for a unit that is no reciprocal length (an image's "nm").
std::optional<double> nm_inv_per_unit(std::string_view units);

// The pixel size of a diffraction pattern's calibration in nm^-1 per pixel, read along a row;
// nothing when the units are no reciprocal length or the step is not positive and finite.
std::optional<double> calibration_scale_nm_inv_per_px(const Pixel_Calibration& calibration);

}  // namespace orlenta
