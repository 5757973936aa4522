/*
 * Holds the option tables and help text of the program and turns option text into checked
 * settings. parse_index_settings takes the typed spots with tolerances, count and format, while
 * parse_image_index_settings takes the options that go with a recorded pattern. Both look values
 * up with find_option and pass the text to small parsers that throw Cli_Error at the first broken
 * rule, so a caller gets either complete settings or an exception. Percentages become fractions on
 * the way, while angles stay in degrees.
 */
#include "tools/index_options.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "base/text_to_number.h"
#include "crystal/crystal_catalogue.h"
#include "tools/image_options.h"
#include "tools/ring_report.h"

namespace orlenta {

namespace {

// Plain text, tied to no constant: the 0.1 lead and the acceptance rule quoted here have to be
// edited by hand when the behaviour changes.
constexpr std::string_view description =
    R"(Finds the zone axes of a single crystal that fit two or three spots measured on a diffraction
pattern, and prints the candidates, best first, as JSON (default) or CSV. The spots are given
as their distances R from the direct beam with the angles between them (--r, --angle), or as
their positions relative to the direct beam (--spots). The crystal takes the same options as
orlenta-pattern and the same defaults.

With --image, the spots are found on a recorded pattern instead, the zones identified from
the ratio and angle of the net the spots lie on, and each laid onto the pattern by a fit of
centre, rotation and scale; without a scale the fitted one is the result. The found spots and
the zones, each with its matched and missed spots and a figure of merit, are printed as JSON
with "accepted". The best zone is accepted, and printed as "fit", only when it explains most
of the strong spots, misses few of its own, has its scale within --scale-tolerance and the
direct beam is not ambiguous; otherwise "accepted" is false, there is no "fit", and a line on
the standard error says why. --distortion gives the elliptical distortion a ring standard showed
at this camera length: the spots are fitted with it held fixed, and each fit states it as
"ellipticity" and "ellipse_angle_deg". --describe prints what was read from the file.

With --image and --rings, the recorded pattern is a ring pattern of a polycrystal: the centre
and elliptical distortion of its rings are fitted, the image integrated along the ellipses into
a profile with its background, the rings located and indexed against the crystal's, and the
scale fitted (--scale is only a starting value). Printed as JSON: "calibration", "rings" and
"profile" when the match is confident, else "no confident match" with the rings found, no
calibration, and a line on the standard error saying why. An image without rings exits with 2.

With --image and --cif given more than once, the pattern is indexed for each structure on the
one spot search and the zones of all are printed together, best first, each with its "phase"
(the structure's name, else the file's) and "confident": true for the first only when it meets
the rule above and its score leads the best zone of every other phase by 0.1; otherwise
"confident" is false at the top level and "verdict" begins "no confident match".

Exit status: 0 on success (also when no zone fits or none is accepted), 2 for an invalid option or value, a
recorded pattern that cannot be read, or an output that cannot be written.)";

// Serves both as the exclusive upper limit of the percentage options and as the divisor that makes
// fractions of them.
constexpr double percent = 100.0;
// Exclusive upper limit of both the measured angles and the angle tolerance.
constexpr auto largest_angle = static_cast<double>(max_angle_degrees);

// The defaults named in these texts are literals. The values really used come from
// Indexing_Tolerances and Index_Settings, so a changed default needs its text changed too.
constexpr std::array<Option_Row, 7> index_option_rows{{
    {"r", "MM,MM[,MM]", "distances of two or three spots from the direct beam, mm"},
    {"angle", "DEG[,DEG[,DEG]]",
     "angles between the spots given by --r, degrees: 1-2; with three spots 1-3 and "
     "optionally 2-3"},
    {"spots", "X,Y;X,Y[;X,Y]",
     "positions of two or three spots relative to the direct beam, mm; instead of --r and "
     "--angle"},
    {"r-tolerance", "PERCENT", "tolerance of R, 0..100 (default 3)"},
    {"angle-tolerance", "DEG", "tolerance of the angles, 0..180 (default 2)"},
    {"top", "N", "the most candidates written (default 10)"},
    {"format", "json|csv", "output format (default json)"},
}};

// parse_image_index_settings walks this table to demand --image, so a row added here falls under
// that rule without further code.
constexpr std::array<Option_Row, 4> image_index_option_rows{{
    {"scale-tolerance", "PERCENT",
     "with --image: how far the true scale may lie from the given one, 0..100 (default 10)"},
    {"centre-tolerance", "PX",
     "with --centre: how far the direct beam may lie from it, pixels (default: the centre is "
     "a hint and the beam is sought about it)"},
    {"distortion", "ELLIPTICITY,ANGLE_DEG",
     "with --image: the lenses' elliptical distortion, held fixed: major over minor axis minus 1 "
     "(0 to below 0.2) and the major axis from +x toward +y (down), degrees"},
    {"describe", "", "with --image: print the size, pixel type, value range and calibration read"},
}};

// Both ways of giving spots share these limits. The counts in angles_of and the wording of the
// messages assume exactly 2 and 3.
constexpr std::size_t min_spots = 2;
constexpr std::size_t max_spots = 3;

// Numbers separated by commas; nothing when a piece is no number.
std::optional<std::vector<double>> number_list(std::string_view text) {
  std::vector<double> values;
  for (const std::string& piece : split_list(text, ',')) {
    const Floating_Conversion value = convert_floating(piece);
    // One bad piece discards the whole list, so "40,x,30" gives nothing instead of two numbers
    // that would pass as two spots. Whether the values are finite or in range is left to the
    // callers.
    if (value.status != Conversion_Status::Converted) {
      return std::nullopt;
    }
    values.push_back(value.value);
  }
  return values;
}

// Parses --r into 2 or 3 radii in the order typed. That order numbers the spots, and the angles
// 1-2, 1-3 and 2-3 refer to it.
std::vector<double> radii_of(const std::string& text) {
  const auto values = number_list(text);
  if (!values || values->size() < min_spots || values->size() > max_spots) {
    throw Cli_Error(option_error("r", text, "expected 2 or 3 distances in mm separated by commas"));
  }
  for (const double radius : *values) {
    // Infinity would pass the test against 0, so finiteness is tested as well.
    if (!(std::isfinite(radius) && radius > 0)) {
      throw Cli_Error(option_error("r", text, "a spot's R must be positive"));
    }
  }
  return *values;
}

// Parses --angle for `spot_count` spots, which must be 2 or 3 as radii_of ensures. Two spots take
// exactly one angle; three take 1-2 and 1-3, with 2-3 optional.
std::vector<double> angles_of(const std::string& text, std::size_t spot_count) {
  const auto values = number_list(text);
  const std::size_t least = spot_count == min_spots ? 1 : 2;
  const std::size_t most = spot_count == min_spots ? 1 : 3;
  if (!values || values->size() < least || values->size() > most) {
    throw Cli_Error(option_error("angle", text,
                                 spot_count == min_spots
                                     ? "two spots need one angle in degrees"
                                     : "three spots need 2 or 3 angles in degrees separated by "
                                       "commas (1-2, 1-3 and optionally 2-3)"));
  }
  for (const double angle : *values) {
    // Written as a negated range so that NaN, which fails every comparison, is rejected too. Both
    // ends are excluded because spots at 0 or 180 degrees lie on one line through the direct beam.
    if (!(angle > 0 && angle < largest_angle)) {
      throw Cli_Error(option_error("angle", text,
                                   "an angle between spots must lie strictly between 0 and 180 "
                                   "degrees"));
    }
  }
  return *values;
}

// Parses --spots, "X,Y;X,Y[;X,Y]", and lets measure_spots derive the radii and angles, so the
// result has the same form as that of --r with --angle.
Measured_Spots positions_of(const std::string& text) {
  std::vector<Screen_Position> positions;
  for (const std::string& pair : split_list(text, ';')) {
    const auto values = number_list(pair);
    if (!values || values->size() != 2 || !std::isfinite((*values)[0]) ||
        !std::isfinite((*values)[1])) {
      // Dropping the pairs already read makes the count check below fail, so a malformed pair and
      // a wrong number of pairs end in the same message. Without it, a bad third pair would leave
      // two good ones to be accepted.
      positions.clear();
      break;
    }
    positions.push_back({(*values)[0], (*values)[1]});
  }
  if (positions.size() < min_spots || positions.size() > max_spots) {
    throw Cli_Error(
        option_error("spots", text, "expected 2 or 3 positions X,Y in mm separated by semicolons"));
  }
  // The text is well formed by now; what can still fail is the geometry, such as a spot at 0,0,
  // which has no direction to measure an angle from.
  const Result<Measured_Spots> spots = measure_spots(positions);
  if (!spots) {
    throw Cli_Error(option_error("spots", text,
                                 "the spots must lie off the direct beam and no two on one line "
                                 "through it"));
  }
  return spots.value();
}

// Chooses between the two ways of giving spots. --spots excludes both others, even a lone --angle,
// and --angle without --r counts as no spots at all.
Measured_Spots measured_spots(const Option_Values& given) {
  const std::string* r = find_option(given, "r");
  const std::string* angle = find_option(given, "angle");
  if (const std::string* spots = find_option(given, "spots")) {
    if (r || angle) {
      throw Cli_Error(option_error("spots", *spots, "give either --spots or --r with --angle"));
    }
    return positions_of(*spots);
  }
  if (!r) {
    throw Cli_Error("no spots: give --r with --angle, or --spots");
  }
  Measured_Spots spots;
  // The radii come first because their number decides how many angles are accepted. A malformed
  // --r is therefore reported before a missing --angle.
  spots.radii = radii_of(*r);
  if (!angle) {
    throw Cli_Error(option_error("r", *r, "the angles between the spots are needed (--angle)"));
  }
  spots.angles = angles_of(*angle, spots.radii.size());
  return spots;
}

// A number of an option strictly between 0 and `most`, divided by `unit`, or `fallback` when
// it is not given. The quotient must stay above 0 too: a value that vanishes in the division
// breaks the rule as 0 does.
double open_interval(const Option_Values& given, std::string_view option, double most,
                     double fallback, double unit = 1.0) {
  const std::string* text = find_option(given, option);
  if (!text) {
    // The fallback is in the unit the user would type and is divided just as a typed value is: 3
    // with a unit of 100 gives 0.03.
    return fallback / unit;
  }
  const Floating_Conversion value = convert_floating(*text);
  // The negated range also rejects NaN. The quotient is tested apart because 5e-324 is above 0,
  // yet divided by 100 it rounds to 0.
  if (value.status != Conversion_Status::Converted || !(value.value > 0 && value.value < most) ||
      !(value.value / unit > 0)) {
    throw Cli_Error(option_error(option, *text,
                                 "expected a number greater than 0 and less than " +
                                     double_to_text(most, Text_Form::Header)));
  }
  return value.value / unit;
}

// Parses "ELLIPTICITY,ANGLE_DEG" in that order and leaves the ranges to plausible_distortion. The
// limit in the message is built from max_ellipticity, so it follows the constant.
Elliptical_Distortion distortion_of(const std::string& text) {
  const std::optional<std::vector<double>> values = number_list(text);
  if (!values || values->size() != 2) {
    throw Cli_Error(option_error(
        "distortion", text, "expected ELLIPTICITY,ANGLE_DEG: two numbers separated by a comma"));
  }
  const Elliptical_Distortion distortion{(*values)[0], (*values)[1]};
  if (!plausible_distortion(distortion)) {
    std::string rule = "the ellipticity must be a fraction from 0 to below ";
    rule += double_to_text(max_ellipticity, Text_Form::Header);
    rule += " and the angle a finite number of degrees";
    throw Cli_Error(option_error("distortion", text, rule));
  }
  return distortion;
}

}  // namespace

// The program description is built on the first call and shared afterwards, so the returned
// reference stays valid until the program ends.
const Cli_Program& index_program() {
  static const Cli_Program program{index_program_name,
                                   description,
                                   {crystal_option_rows, index_option_rows, image_option_rows,
                                    image_index_option_rows, ring_option_rows}};
  return program;
}

// Collects the settings for typed spots. The spots are checked first, so when several options are
// wrong the error names the spots.
Index_Settings parse_index_settings(const Option_Values& given) {
  Index_Settings settings;
  settings.spots = measured_spots(given);
  const Indexing_Tolerances defaults;
  // The default is stored as a fraction, so it is scaled up to percent here and open_interval
  // divides it back down. Passing the fraction itself would make the default a hundred times too
  // small.
  settings.tolerances.radius_fraction =
      open_interval(given, "r-tolerance", percent, defaults.radius_fraction * percent, percent);
  settings.tolerances.angle =
      open_interval(given, "angle-tolerance", largest_angle, defaults.angle);
  // The member's own initial value is the fallback, which keeps the default count in one place.
  settings.top = parse_top(given, settings.top);
  settings.format = parse_format(given);
  return settings;
}

// `image` and `centre` say whether --image and --centre were given. Options left out stay empty in
// the result, so a caller can tell "not given" from a value.
Image_Index_Settings parse_image_index_settings(const Option_Values& given, bool image,
                                                bool centre) {
  Image_Index_Settings settings;
  // This runs before any value is parsed, so without --image the message is about the missing
  // pattern even when the value is malformed as well. It covers --describe too, which has no value
  // to check.
  for (const Option_Row& row : image_index_option_rows) {
    const std::string* text = find_option(given, row.name);
    if (text && !image) {
      throw Cli_Error(option_error(row.name, *text, "needs a recorded pattern (--image)"));
    }
  }
  // The presence test keeps an absent option empty; open_interval would otherwise return its
  // fallback of 0, which is never used here. A given 10 is stored as 0.1.
  if (find_option(given, "scale-tolerance")) {
    settings.scale_uncertainty = open_interval(given, "scale-tolerance", percent, 0.0) / percent;
  }
  if (const std::string* text = find_option(given, "centre-tolerance")) {
    if (!centre) {
      throw Cli_Error(option_error("centre-tolerance", *text, "needs a given centre (--centre)"));
    }
    const Floating_Conversion value = convert_floating(*text);
    // Zero is allowed here, unlike in the other tolerances. The finiteness test is needed because
    // NaN is not below 0 and would pass the last comparison.
    if (value.status != Conversion_Status::Converted || !std::isfinite(value.value) ||
        value.value < 0) {
      throw Cli_Error(
          option_error("centre-tolerance", *text, "expected a number of pixels of at least 0"));
    }
    settings.centre_uncertainty_px = value.value;
  }
  if (const std::string* text = find_option(given, "distortion")) {
    settings.distortion = distortion_of(*text);
  }
  return settings;
}

// Returns a count from 1 up to the largest int.
int parse_top(const Option_Values& given, int fallback) {
  const std::string* text = find_option(given, "top");
  if (!text) {
    return fallback;
  }
  const Whole_Conversion top = convert_whole(*text);
  // The upper limit is tested on the wide value before the cast, so a number too large for int is
  // refused instead of changing its value.
  if (top.status != Conversion_Status::Converted || top.value < 1 ||
      top.value > std::numeric_limits<int>::max()) {
    throw Cli_Error(option_error("top", *text, "expected a whole number of at least 1"));
  }
  return static_cast<int>(top.value);
}

}  // namespace orlenta
