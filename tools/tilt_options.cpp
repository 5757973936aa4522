/*
 * Defines the options of the tilt tool and turns their text into a checked Tilt_Query. Small
 * readers take one option each and throw a Cli_Error naming it when its value breaks a rule; those
 * for optional numbers fall back to a default. parse_tilt_request looks up the three required
 * options first, since the index readers dereference the lookup unchecked, and reads the holder's
 * limits before the current angles that must lie within them. The crystal decides whether four
 * indices are accepted.
 */
#include "tools/tilt_options.h"

#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "base/text_to_number.h"
#include "crystal/four_index.h"

namespace orlenta {

namespace {

constexpr std::string_view description =
    R"(Lists the zone axes a double-tilt holder can bring onto the beam from the pattern seen now,
with the holder's angles for each, as JSON. The pattern is given by its zone (--zone), one of
its reflections (--spot) and that spot's direction on the pattern (--spot-angle,
counterclockwise from +x, x to the right and y up as orlenta-pattern prints them), the holder
by its current angles and its profile on the microscope. Every direction up to --max-index is
tried, each equivalent on its own; the zones within the holder's limits are listed by their
angle from the current zone, which comes first. The crystal takes the same options as
orlenta-pattern and the same defaults; on hexagonal axes the zones and the spot may be given in
four indices.

Exit status: 0 on success (also when a --target is out of reach), 2 for an invalid option or
value, or an output that cannot be written.)";

// The names must match the strings that the readers below look up. Defaults and ranges in these
// texts are typed by hand, while several readers take them from constants, so both need changing
// together. The array size counts the rows and must grow with them.
constexpr std::array<Option_Row, 13> tilt_option_rows{{
    {"zone", "U,V,W", "the zone on the beam now; U,V,T,W on hexagonal axes"},
    {"spot", "H,K,L", "a reflection of that zone; H,K,I,L on hexagonal axes"},
    {"spot-angle", "DEG", "the spot's direction on the pattern, counterclockwise from +x"},
    {"tilt-alpha", "DEG", "the holder's alpha now (default 0)"},
    {"tilt-beta", "DEG", "the holder's beta now (default 0)"},
    {"alpha-axis", "DEG",
     "the alpha axis on the pattern, counterclockwise from +x (default 0); beta lies 90 degrees "
     "on"},
    {"alpha-sign", "1|-1",
     "1 when a positive alpha turns the specimen right-handedly about the alpha axis, -1 when "
     "left-handedly (default 1)"},
    {"beta-sign", "1|-1", "the same for beta (default 1)"},
    {"alpha-limit", "DEG", "the largest |alpha|, 0..90 (default 40)"},
    {"beta-limit", "DEG", "the largest |beta|, 0..90 (default 30)"},
    {"max-index", "N", "the largest |u|, |v|, |w| of the zones tried, 1..12 (default 3)"},
    {"target", "U,V,W", "only this zone: its angles, or why the holder cannot reach it"},
    {"stereogram", "FILE",
     "also saves the stereogram around the beam (zones, Kikuchi bands, the holder's reach) as "
     ".svg, .png or .pdf"},
}};

// One bad piece voids the whole list, so 1,x,0 gives nothing rather than two numbers. The bound of
// a million either way keeps the conversion to int lossless.
std::optional<std::vector<int>> whole_list(std::string_view text) {
  std::vector<int> values;
  for (const std::string& piece : split_list(text, ',')) {
    const Whole_Conversion value = convert_whole(piece);
    constexpr Whole largest = 1000000;
    if (value.status != Conversion_Status::Converted || value.value < -largest ||
        value.value > largest) {
      return std::nullopt;
    }
    values.push_back(static_cast<int>(value.value));
  }
  return values;
}

// Three indices, or four on hexagonal axes, of `option`; throws Cli_Error naming `three` (and
// `four`) when it holds none.
std::vector<int> indices_of(const Option_Values& given, std::string_view option,
                            bool hexagonal_axes, std::string_view three, std::string_view four) {
  // The option must be present: the lookup is dereferenced without a test. --zone and --spot have
  // passed required() by then, and --target is read only when found.
  const std::string& text = *find_option(given, option);
  const auto values = whole_list(text);
  if (!values || values->size() < 3 || values->size() > (hexagonal_axes ? 4 : 3)) {
    const std::string expected = "expected three whole numbers " + std::string(three) +
                                 (hexagonal_axes ? " or four " + std::string(four) : "") +
                                 " separated by commas";
    throw Cli_Error(option_error(option, text, expected));
  }
  return *values;
}

// A direction of --zone or --target.
Zone_Axis direction_of(const Option_Values& given, std::string_view option, bool hexagonal_axes) {
  const std::vector<int> v = indices_of(given, option, hexagonal_axes, "U,V,W", "U,V,T,W");
  const std::string& text = *find_option(given, option);
  Zone_Axis zone{v[0], v[1], v[2]};
  if (v.size() == 4) {
    const Result<Zone_Axis> three = three_index(Four_Index_Direction{v[0], v[1], v[2], v[3]});
    if (!three) {
      throw Cli_Error(option_error(option, text, "T must be -(U + V)"));
    }
    zone = *three;
  }
  // Tested after the conversion, so the zero direction is caught in either form.
  if (zone == Zone_Axis{}) {
    throw Cli_Error(option_error(option, text, "the zone [0 0 0] is no direction"));
  }
  return zone;
}

Miller_Index reflection_of(const Option_Values& given, bool hexagonal_axes) {
  const std::vector<int> v = indices_of(given, "spot", hexagonal_axes, "H,K,L", "H,K,I,L");
  const std::string& text = *find_option(given, "spot");
  Miller_Index g{v[0], v[1], v[2]};
  if (v.size() == 4) {
    const Result<Miller_Index> three = three_index(Miller_Bravais_Index{v[0], v[1], v[2], v[3]});
    if (!three) {
      throw Cli_Error(option_error("spot", text, "I must be -(H + K)"));
    }
    g = *three;
  }
  if (g == Miller_Index{}) {
    throw Cli_Error(option_error("spot", text, "(0 0 0) is the direct beam, no spot"));
  }
  return g;
}

// Tests presence only; the value is parsed later by the reader of that option.
const std::string& required(const Option_Values& given, std::string_view option,
                            std::string_view what) {
  const std::string* text = find_option(given, option);
  if (!text) {
    throw Cli_Error("no --" + std::string(option) + ": give " + std::string(what));
  }
  return *text;
}

double finite_number(const Option_Values& given, std::string_view option, double fallback) {
  const std::string* text = find_option(given, option);
  if (!text) {
    return fallback;
  }
  const Floating_Conversion value = convert_floating(*text);
  // The second test keeps out infinity and not-a-number, which would spread through later angle
  // arithmetic. No range applies here, so 450 degrees passes.
  if (value.status != Conversion_Status::Converted || !std::isfinite(value.value)) {
    throw Cli_Error(option_error(option, *text, "expected a number of degrees"));
  }
  return value.value;
}

double limit_of(const Option_Values& given, std::string_view option, double fallback) {
  const std::string* text = find_option(given, option);
  if (!text) {
    return fallback;
  }
  const Floating_Conversion value = convert_floating(*text);
  // The range is written as a negated condition so that not-a-number is refused too: both
  // comparisons with it are false. The bounds 0 and largest_limit_deg themselves are accepted.
  if (value.status != Conversion_Status::Converted ||
      !(value.value >= 0 && value.value <= largest_limit_deg)) {
    throw Cli_Error(option_error(option, *text, "expected a number of degrees from 0 to 90"));
  }
  return value.value;
}

int sign_of(const Option_Values& given, std::string_view option) {
  const std::string* text = find_option(given, option);
  if (!text) {
    return 1;
  }
  const Whole_Conversion value = convert_whole(*text);
  if (value.status != Conversion_Status::Converted || (value.value != 1 && value.value != -1)) {
    throw Cli_Error(option_error(option, *text, "expected 1 or -1"));
  }
  return static_cast<int>(value.value);
}

int max_index_of(const Option_Values& given) {
  const std::string* text = find_option(given, "max-index");
  if (!text) {
    return default_target_index;
  }
  const Whole_Conversion value = convert_whole(*text);
  // The range test comes before the conversion to int, so a huge number cannot wrap into the valid
  // range.
  if (value.status != Conversion_Status::Converted || value.value < 1 ||
      value.value > largest_target_index) {
    throw Cli_Error(
        option_error("max-index", *text,
                     "expected a whole number from 1 to " + std::to_string(largest_target_index)));
  }
  return static_cast<int>(value.value);
}

// The current angle of one axis, within its limit.
double current_angle(const Option_Values& given, std::string_view option, double limit) {
  const double angle = finite_number(given, option, 0.0);
  // A missing option reads as 0, which no limit from 0 up excludes, so the lookup in the message
  // is not null. The limit itself is allowed: with 40, both 40 and -40 pass and 40.5 is refused.
  if (std::fabs(angle) > limit) {
    throw Cli_Error(option_error(option, *find_option(given, option),
                                 "the holder cannot stand beyond its limit of " +
                                     double_to_text(limit, Text_Form::Field) + " degrees"));
  }
  return angle;
}

}  // namespace

const Cli_Program& tilt_program() {
  static const Cli_Program program{
      tilt_program_name, description, {crystal_option_rows, tilt_option_rows}};
  return program;
}

Option_Values crystal_options(const Option_Values& given) {
  Option_Values crystal;
  // Walking the crystal's own table means that an option added there is carried over without a
  // change here.
  for (const Option_Row& row : crystal_option_rows) {
    if (const std::string* value = find_option(given, row.name)) {
      crystal.emplace(row.name, *value);
    }
  }
  return crystal;
}

Tilt_Request parse_tilt_request(const Option_Values& given, const Indexing_Crystal& crystal) {
  const bool hexagonal_axes = has_hexagonal_axes(crystal.system_no, crystal.bravais);
  // All three are looked up before any is parsed, so a missing option is reported ahead of a
  // malformed one.
  required(given, "zone", "the zone on the beam now");
  required(given, "spot", "a reflection of that zone");
  const std::string& angle_text =
      required(given, "spot-angle", "the spot's direction on the pattern in degrees");

  Tilt_Request request;
  Tilt_Query& query = request.query;
  query.crystal = crystal;
  query.zone = direction_of(given, "zone", hexagonal_axes);
  query.spot = reflection_of(given, hexagonal_axes);
  // A reflection belongs to the zone when h u + k v + l w is 0: spot 2,0,0 fits zone 0,0,1, while
  // 1,0,1 gives 1 and is refused. Both are in three indices by now, whichever form was typed.
  if (zone_product(query.spot, query.zone) != 0) {
    throw Cli_Error(option_error("spot", *find_option(given, "spot"),
                                 "the reflection does not lie in the zone of --zone (h u + k v + "
                                 "l w must be 0)"));
  }
  const Floating_Conversion angle = convert_floating(angle_text);
  if (angle.status != Conversion_Status::Converted || !std::isfinite(angle.value)) {
    throw Cli_Error(option_error("spot-angle", angle_text, "expected a number of degrees"));
  }
  query.spot_angle_deg = angle.value;

  Holder_Profile& profile = query.profile;
  profile.alpha_axis_deg = finite_number(given, "alpha-axis", 0.0);
  profile.alpha_sign = sign_of(given, "alpha-sign");
  profile.beta_sign = sign_of(given, "beta-sign");
  profile.alpha_limit_deg = limit_of(given, "alpha-limit", default_alpha_limit_deg);
  profile.beta_limit_deg = limit_of(given, "beta-limit", default_beta_limit_deg);
  query.current = {current_angle(given, "tilt-alpha", profile.alpha_limit_deg),
                   current_angle(given, "tilt-beta", profile.beta_limit_deg)};
  query.max_index = max_index_of(given);
  if (find_option(given, "target")) {
    request.target = direction_of(given, "target", hexagonal_axes);
  }
  if (const std::string* path = find_option(given, "stereogram")) {
    const std::size_t dot = path->find_last_of('.');
    // Only the text after the last dot counts, in lower case, so map.SVG is accepted. A path
    // without a dot gives an empty extension and is refused, as is out.d/map, whose extension
    // reads d/map.
    std::string extension = dot == std::string::npos ? std::string() : path->substr(dot + 1);
    for (char& c : extension) {
      // std::tolower is undefined for negative values other than EOF, which a signed char can
      // hold; hence the cast.
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (extension != "svg" && extension != "png" && extension != "pdf") {
      throw Cli_Error(
          option_error("stereogram", *path, "expected a file name ending in .svg, .png or .pdf"));
    }
    request.stereogram_path = *path;
  }
  return request;
}

}  // namespace orlenta
