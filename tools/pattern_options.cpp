/*
 * Declares the pattern tool's own options as tables and turns the values given for them into
 * checked settings. The tables join the crystal, image and dynamical rows in one Cli_Program, from
 * which the usage text is generated. The parse functions look an option up with find_option, where
 * null means it was not given and the default stands. A value that fails its check here ends in a
 * Cli_Error that quotes the text as typed, so the caller gets whole settings or none.
 */
#include "tools/pattern_options.h"

#include <array>
#include <cmath>

#include "base/number_text.h"
#include "base/text_to_number.h"
#include "tools/dynamical_options.h"
#include "tools/image_options.h"

namespace orlenta {

namespace {

// The 6-inch figure at 1200 dpi is 7200 pixels wide, ~200 MB to paint.
constexpr Whole max_dpi = 1200;  // dots per inch

// The defaults named in this text and in the option rows are plain words. The values in force are
// set elsewhere, the dpi by saved_dots_per_inch for one, so a change there has to be repeated here
// by hand.
constexpr std::string_view description =
    R"(Computes the electron diffraction spot pattern of a single crystal and prints it as JSON
(default) or CSV. Without options it computes the defaults: triclinic primitive,
a = b = c = 1 nm, alpha 60, beta 70, gamma 80 degrees, zone [1 1 1], 100 kV, 1 m, 10 %, order 5.
With --image, the image of --output shows the recorded pattern under the spots.

Exit status: 0 on success, 2 for an invalid option or value, an image that cannot be written,
or an output that cannot be written.)";

// The options besides the crystal's, each declared once with its help.
constexpr std::array<Option_Row, 14> pattern_option_rows{{
    {"zone", "H,K,L", "incident beam direction (default 1,1,1)"},
    {"zone-uvtw", "U,V,T,W",
     "incident beam direction in four indices, T = -(U + V), for hexagonal axes; instead of "
     "--zone"},
    {"deviation", "PERCENT", "allowable deviation from the zero plane, 0..100 (default 10)"},
    {"order", "N", "highest diffraction order, 1..10 (default 5)"},
    {"format", "json|csv", "output format (default json)"},
    {"output", "FILE", "also save the figure as an image (.png, .jpg, .tif, .svg, .pdf, ...)"},
    {"dpi", "N", "resolution of the image, 1..1200 (default 400)"},
    {"labels", "on|off", "Miller-index labels in the image (default on)"},
    {"grid", "on|off", "grid lines in the image (default on)"},
    {"extinct", "on|off", "extinct spots in grey in the image (default on)"},
    {"four-index", "on|off",
     "labels (h k i l) and hkil in the JSON, for hexagonal axes (default off)"},
    {"tilt", "TX,TY",
     "crystal turned off the zone about the pattern's x, then y axis, degrees (default 0,0)"},
    {"kikuchi", "on|off",
     "Kikuchi line pairs of the low-index reflections in the image and the JSON (default off)"},
    {"rings", "on|off",
     "the polycrystalline rings of the crystal in place of the spots in the image, and rings in "
     "the JSON (default off)"},
}};

// How the recorded pattern of --image lies under the spots and how it is shown.
constexpr std::array<Option_Row, 2> underlay_option_rows{{
    {"rotation", "DEG",
     "turn of the simulation on the recorded pattern, counterclockwise, degrees (default 0)"},
    {"display", "log|gamma|linear", "grey curve of the recorded pattern (default log)"},
}};

}  // namespace

const Cli_Program& pattern_program() {
  // Built on the first call and kept until the process ends, so callers may hold on to the
  // reference.
  static const Cli_Program program{program_name,
                                   description,
                                   {crystal_option_rows, pattern_option_rows, image_option_rows,
                                    underlay_option_rows, dynamical_option_rows}};
  return program;
}

std::string usage_text() {
  return cli_usage_text(pattern_program());
}

std::string version_text() {
  return cli_version_text(program_name);
}

Crystal_Tilt parse_tilt(const Option_Values& given) {
  const std::string* text = find_option(given, "tilt");
  if (!text) {
    return {};
  }
  const std::vector<std::string> pieces = split_list(*text, ',');
  std::vector<double> angles;
  for (const std::string& piece : pieces) {
    const Floating_Conversion value = convert_floating(piece);
    // A NaN compares false with <=, so it is dropped along with unreadable text and angles that
    // are too large. Nothing is reported yet; the shorter list shows it below.
    if (value.status == Conversion_Status::Converted &&
        std::fabs(value.value) <= largest_crystal_tilt_deg) {
      angles.push_back(value.value);
    }
  }
  // Both counts are needed: "0.5,x" gives two pieces but one angle, and "0,x,0" gives two angles
  // but three pieces. Either way the value is refused.
  if (pieces.size() != 2 || angles.size() != 2) {
    throw Cli_Error(
        option_error("tilt", *text,
                     "expected two angles TX,TY in degrees separated by a comma, each within " +
                         whole_to_text(static_cast<Whole>(largest_crystal_tilt_deg)) + " of 0"));
  }
  return {angles[0], angles[1]};
}

Output_Format parse_format(const Option_Values& given) {
  const std::string* text = find_option(given, "format");
  if (!text) {
    return Output_Format::json;
  }
  // The comparison ignores case, so "JSON" and "Csv" are taken.
  const std::string value = lower_case(*text);
  if (value == "json") {
    return Output_Format::json;
  }
  if (value == "csv") {
    return Output_Format::csv;
  }
  throw Cli_Error(option_error("format", *text, "expected json or csv"));
}

Output_Settings parse_output_settings(const Option_Values& given) {
  Output_Settings settings;
  settings.format = parse_format(given);
  if (const std::string* text = find_option(given, "output")) {
    // With the empty name refused, image_path either has no value, when --output is not given, or
    // holds at least one character.
    if (text->empty()) {
      throw Cli_Error(option_error("output", *text, "expected a file name"));
    }
    settings.image_path = *text;
  }
  if (const std::string* text = find_option(given, "dpi")) {
    const Whole_Conversion dpi = convert_whole(*text);
    // The status is tested first, as the value counts only after a conversion. The bounds are
    // included: 1 and 1200 pass, 0 and 1201 are refused.
    if (dpi.status != Conversion_Status::Converted || dpi.value < 1 || dpi.value > max_dpi) {
      throw Cli_Error(option_error("dpi", *text,
                                   "expected a whole number from 1 to " + whole_to_text(max_dpi)));
    }
    settings.dpi = dpi.value;
  }
  // The last argument is the value used without the option. It repeats the default in that
  // option's help row, so the two have to change together.
  settings.switches.labels = parse_switch(given, "labels", true);
  settings.switches.grid = parse_switch(given, "grid", true);
  settings.switches.extinct = parse_switch(given, "extinct", true);
  settings.switches.four_index = parse_switch(given, "four-index", false);
  settings.switches.kikuchi = parse_switch(given, "kikuchi", false);
  settings.switches.rings = parse_switch(given, "rings", false);
  return settings;
}

}  // namespace orlenta
