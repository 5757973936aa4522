// Options of orlenta-pattern: output format, image file, dots per inch, switches.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/number.h"
#include "figure/pattern_figure.h"
#include "physics/pattern_request.h"
#include "tools/cli_options.h"

namespace orlenta {

inline constexpr std::string_view program_name = "orlenta-pattern";

// The options of orlenta-pattern, each declared once with its help.
const Cli_Program& pattern_program();

// The usage text that --help prints, generated from the options.
std::string usage_text();

// What --version prints: the program name and the project version, one line.
std::string version_text();

enum class Output_Format { json, csv };

struct Output_Settings {
  Output_Format format = Output_Format::json;
  std::optional<std::string> image_path;
  Whole dpi = static_cast<Whole>(saved_dots_per_inch);  // dots per inch of the image
  Figure_Switches switches;
};

// The crystal tilt of --tilt TX,TY (degrees), none without it; throws Cli_Error for a value
// that is not two finite angles within largest_crystal_tilt_deg.
Crystal_Tilt parse_tilt(const Option_Values& given);

// The output format of --format; throws Cli_Error for a value it does not take.
Output_Format parse_format(const Option_Values& given);

// The output options checked; throws Cli_Error for a value an option does not take.
Output_Settings parse_output_settings(const Option_Values& given);

}  // namespace orlenta
