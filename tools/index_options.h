// Options of orlenta-index: measured spots, tolerances, number of candidates, format.
#pragma once

#include <optional>
#include <string_view>

#include "image/elliptical_distortion.h"
#include "indexing/measured_spots.h"
#include "indexing/zone_identification.h"
#include "tools/cli_options.h"
#include "tools/pattern_options.h"

namespace orlenta {

inline constexpr std::string_view index_program_name = "orlenta-index";

// The options of orlenta-index: the crystal's as orlenta-pattern takes them, the measured spots,
// the tolerances, the number of candidates and the format.
const Cli_Program& index_program();

// What is searched for and how the answer is written.
struct Index_Settings {
  Measured_Spots spots;
  Indexing_Tolerances tolerances;
  int top = 10;  // the most candidates written
  Output_Format format = Output_Format::json;
};

// The measured spots (--r with --angle, or --spots), the tolerances, --top and --format
// checked; throws Cli_Error with the option, its value and the rule broken.
Index_Settings parse_index_settings(const Option_Values& given);

// How sure the calibration of a recorded pattern is.
struct Image_Index_Settings {
  std::optional<double> scale_uncertainty;          // relative
  std::optional<double> centre_uncertainty_px;      // about the given centre
  std::optional<Elliptical_Distortion> distortion;  // the lenses', held fixed in the fit
};

// --scale-tolerance, --centre-tolerance and --distortion checked: all need --image, the second
// --centre.
Image_Index_Settings parse_image_index_settings(const Option_Values& given, bool image,
                                                bool centre);

// --top checked, or `fallback` when it is not given.
int parse_top(const Option_Values& given, int fallback);

}  // namespace orlenta
