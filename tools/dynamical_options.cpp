/*
 * Turns the command-line options for dynamical intensities into one checked Dynamical_Options,
 * throwing Cli_Error at the first value that breaks a rule. parse_dynamical_options first settles
 * whether the options apply at all, then reads them one by one through the helpers for finite
 * numbers, thickness lists or ranges, and bounded whole numbers. An absent --gmax, --absorption,
 * --beam-tilt or --precession leaves the value that Bloch_Conditions starts with, while the Laue
 * zones and precession steps get their fallback here. Checks that involve two options stand beside
 * the reading of those options, so their order decides which error the user sees first.
 */
#include "tools/dynamical_options.h"

#include <cmath>
#include <string>

#include "base/text_to_number.h"

namespace orlenta {

namespace {

// A finite number, or a Cli_Error naming the option and the rule.
double finite_number(std::string_view option, std::string_view text, std::string_view piece,
                     std::string_view rule) {
  // Only `piece` is converted, but the error is built from the whole `text`, so one bad item in a
  // list is reported with the full value as typed.
  const Floating_Conversion value = convert_floating(piece);
  // A NaN would pass the callers' range checks, since comparisons such as `< 0` are false for it,
  // so it has to be stopped here.
  if (value.status != Conversion_Status::Converted || !std::isfinite(value.value)) {
    throw Cli_Error(option_error(option, text, rule));
  }
  return value.value;
}

constexpr std::string_view thickness_rule =
    "expected a thickness in nm, A:B:STEP with 0 <= A <= B and STEP > 0, or T1,T2,... , each "
    "at least 0";

// One colon anywhere makes the text a range; otherwise it is a comma list, and a single number is
// a list of one. The pieces of a range go through the same loop first, so A, B and STEP are known
// to be finite and not negative before they are used.
std::vector<double> parse_thickness(const std::string& text) {
  std::vector<double> thickness;
  const bool range = text.find(':') != std::string::npos;
  const std::vector<std::string> pieces = split_list(text, range ? ':' : ',');
  for (const std::string& piece : pieces) {
    thickness.push_back(finite_number("thickness", text, piece, thickness_rule));
    if (thickness.back() < 0) {
      throw Cli_Error(option_error("thickness", text, thickness_rule));
    }
  }
  if (range) {
    // The size test comes first because it guards the indexing of elements 1 and 2. A equal to B
    // is allowed and gives one thickness.
    if (pieces.size() != 3 || thickness[1] < thickness[0] || thickness[2] <= 0) {
      throw Cli_Error(option_error("thickness", text, thickness_rule));
    }
    // Copied out because the vector is cleared below and refilled with the points of the range.
    const double first = thickness[0];
    const double last = thickness[1];
    const double step = thickness[2];
    // The end is taken when it lies within a millionth of a step of the last point.
    const double count = std::floor((last - first) / step + 1e-6) + 1;
    // Compared as a double and before the loop: a tiny step can make the count huge or infinite,
    // and this stops it before anything is stored. For 0:10:4 the count is floor(2.5 + 1e-6) + 1 =
    // 3, giving 0, 4 and 8.
    if (count > static_cast<double>(max_thicknesses)) {
      throw Cli_Error(option_error(
          "thickness", text, "more than " + std::to_string(max_thicknesses) + " thicknesses"));
    }
    thickness.clear();
    for (double i = 0; i < count; ++i) {
      // Each point is computed from its index instead of by adding the step repeatedly, so
      // rounding errors do not build up along the range.
      thickness.push_back(first + i * step);
    }
  }
  // Catches long comma lists; a range has already been held to the same limit above.
  if (thickness.size() > max_thicknesses) {
    throw Cli_Error(option_error("thickness", text,
                                 "more than " + std::to_string(max_thicknesses) + " thicknesses"));
  }
  return thickness;
}

// A whole number within [low, high], or a Cli_Error naming the option.
int whole_within(const Option_Values& given, std::string_view option, int low, int high,
                 int fallback) {
  const std::string* text = find_option(given, option);
  if (!text) {
    return fallback;
  }
  const Whole_Conversion value = convert_whole(*text);
  // The bounds are tested before the cast, and both are ints, so the narrowing below cannot change
  // the value.
  if (value.status != Conversion_Status::Converted || value.value < low || value.value > high) {
    throw Cli_Error(option_error(
        option, *text,
        "expected a whole number from " + std::to_string(low) + " to " + std::to_string(high)));
  }
  return static_cast<int>(value.value);
}

}  // namespace

std::optional<Dynamical_Options> parse_dynamical_options(const Option_Values& given,
                                                         bool has_structure) {
  // Without --dynamical the other options would have no effect, so the first one found in table
  // order is refused instead of being ignored.
  if (!find_option(given, "dynamical")) {
    for (const Option_Row& row : dynamical_option_rows) {
      if (const std::string* text = find_option(given, row.name)) {
        throw Cli_Error(option_error(row.name, *text, "needs --dynamical"));
      }
    }
    return std::nullopt;
  }
  if (!has_structure) {
    throw Cli_Error(
        "--dynamical: needs a crystal structure (--cif); a lattice alone has no dynamical "
        "intensities");
  }
  const std::string* thickness = find_option(given, "thickness");
  if (!thickness) {
    throw Cli_Error("--dynamical: needs --thickness");
  }

  Dynamical_Options options;
  options.thickness_nm = parse_thickness(*thickness);
  Bloch_Conditions& conditions = options.conditions;
  if (const std::string* text = find_option(given, "gmax")) {
    conditions.gmax_nm_inv = finite_number("gmax", *text, *text, "expected a length in nm^-1");
    // finite_number lets zero and negative numbers through, so the sign is checked here.
    if (conditions.gmax_nm_inv <= 0) {
      throw Cli_Error(option_error("gmax", *text, "expected a length in nm^-1 above 0"));
    }
  }
  conditions.laue_zones = whole_within(given, "laue-zones", 0, max_laue_zones, 0);
  if (const std::string* text = find_option(given, "absorption")) {
    constexpr std::string_view rule = "expected a fraction from 0 up to 1 exclusive";
    conditions.absorption = finite_number("absorption", *text, *text, rule);
    if (conditions.absorption < 0 || conditions.absorption >= 1) {
      throw Cli_Error(option_error("absorption", *text, rule));
    }
  }
  if (const std::string* text = find_option(given, "beam-tilt")) {
    constexpr std::string_view rule = "expected two angles TX,TY in mrad";
    const std::vector<std::string> pieces = split_list(*text, ',');
    // Only the count and finiteness are checked: tilts may be negative, so 3,-5 is accepted.
    if (pieces.size() != 2) {
      throw Cli_Error(option_error("beam-tilt", *text, rule));
    }
    conditions.tilt = {finite_number("beam-tilt", *text, pieces[0], rule),
                       finite_number("beam-tilt", *text, pieces[1], rule)};
  }
  if (const std::string* text = find_option(given, "precession")) {
    constexpr std::string_view rule = "expected a semi-angle in mrad, at least 0";
    conditions.precession_mrad = finite_number("precession", *text, *text, rule);
    if (conditions.precession_mrad < 0) {
      throw Cli_Error(option_error("precession", *text, rule));
    }
  }
  conditions.precession_steps =
      whole_within(given, "precession-steps", 1, max_precession_steps, default_precession_steps);
  // This follows the range check, so a lone --precession-steps outside its range is reported for
  // the range first. A --precession of 0 is enough to satisfy it.
  if (find_option(given, "precession-steps") && !find_option(given, "precession")) {
    throw Cli_Error(option_error("precession-steps", *find_option(given, "precession-steps"),
                                 "needs --precession"));
  }
  return options;
}

}  // namespace orlenta
