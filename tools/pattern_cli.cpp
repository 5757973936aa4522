/*
 * Turns command-line options into one computed diffraction pattern and writes it as text, with an
 * image on request. run_pattern_cli parses the request and hands the options to run_pattern_pass,
 * which builds the crystal state, computes the pattern and gathers notes, dynamical results, rings
 * and the figure in a Pattern_Pass for the writers. Options that break a rule leave as a Cli_Error
 * naming the option and its value. The steps in run_pattern_pass are ordered: the zone is
 * rewritten before the state is read, and the state is complete before the computation runs.
 */
#include "tools/pattern_cli.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string_view>
#include <vector>

#include "base/number_text.h"
#include "base/text_to_number.h"
#include "crystal/four_index.h"
#include "dynamical/dynamical_annotation.h"
#include "figure/pattern_figure.h"
#include "figure/ring_figure.h"
#include "physics/compute_pattern.h"
#include "physics/crystal_tilt.h"
#include "session/name_setting.h"
#include "session/parameter_state.h"
#include "session/pattern_pass.h"
#include "session/state_computation.h"
#include "structure/kikuchi_strength.h"
#include "structure/pattern_annotation.h"
#include "tools/dynamical_report.h"
#include "tools/image_options.h"
#include "tools/pattern_image.h"
#include "tools/pattern_options.h"
#include "tools/pattern_report.h"
#include "tools/pattern_state.h"

namespace orlenta {

namespace {

// The largest |u|, |v|, |t|, |w| taken: u - t and v - t stay far within an int.
constexpr int max_four_index = 1'000'000;

constexpr std::string_view hexagonal_axes_rule =
    "four indices need hexagonal axes (the hexagonal system, or the trigonal system's "
    "hexagonal setting)";

// --zone-uvtw as the --zone it stands for: [u v t w] -> [u - t, v - t, w] in lowest terms.
void take_four_index_zone(Option_Values& given) {
  // Works by adding a "zone" entry to `given`, so it has to run before state_from_options reads
  // the options; the zone-uvtw entry stays in place for later error messages.
  const std::string* text = find_option(given, "zone-uvtw");
  if (!text) {
    return;
  }
  if (find_option(given, "zone")) {
    throw Cli_Error(option_error("zone-uvtw", *text, "give either --zone or --zone-uvtw"));
  }
  const std::vector<std::string> pieces = split_list(*text, ',');
  std::vector<int> values;
  // Stops at the first piece that is not a whole number within the limit, which leaves `values`
  // short. The range test comes before the cast, so the narrowing to int cannot lose anything.
  for (const std::string& piece : pieces) {
    const Whole_Conversion value = convert_whole(piece);
    if (value.status != Conversion_Status::Converted || value.value < -max_four_index ||
        value.value > max_four_index) {
      break;
    }
    values.push_back(static_cast<int>(value.value));
  }
  // Both counts matter: 1,1,-2,0,x gives four good values but five pieces, and only the count of
  // pieces refuses it.
  if (pieces.size() != 4 || values.size() != 4) {
    throw Cli_Error(
        option_error("zone-uvtw", *text,
                     "expected four whole numbers U,V,T,W separated by commas, each within " +
                         std::to_string(max_four_index) + " of 0"));
  }
  const Result<Zone_Axis> zone =
      three_index(Four_Index_Direction{values[0], values[1], values[2], values[3]});
  if (!zone) {
    throw Cli_Error(option_error("zone-uvtw", *text, zone.error()));
  }
  // No zone entry exists here, as the check above has thrown otherwise. For example 1,1,-2,0 gives
  // [3 3 0], in lowest terms [1 1 0], and is stored as "1,1,0".
  given.emplace("zone", std::to_string(zone.value().u) + "," + std::to_string(zone.value().v) +
                            "," + std::to_string(zone.value().w));
}

// The four-index options name a cell on hexagonal axes.
void check_hexagonal_axes(const Option_Values& given, const Parameter_State& state,
                          const Output_Settings& settings) {
  // Reads the system and lattice from the state, not from the options, so the state must already
  // be filled in.
  if (has_hexagonal_axes(state.System_No, state.bravais)) {
    return;
  }
  if (const std::string* text = find_option(given, "zone-uvtw")) {
    throw Cli_Error(option_error("zone-uvtw", *text, hexagonal_axes_rule));
  }
  if (settings.switches.four_index) {
    // The dereference relies on `settings` having been parsed from these same options: the switch
    // may be on only if four-index was given.
    throw Cli_Error(
        option_error("four-index", *find_option(given, "four-index"), hexagonal_axes_rule));
  }
}

// The options of the cell, typed.
constexpr std::array<std::string_view, 6> cell_options{"a", "b", "c", "alpha", "beta", "gamma"};

// A computed pattern that is refused names the options given that take part in the rule it
// breaks, with their values: the one it blames first, then the others its rule reads (the
// wavelength against the cell, the spots from camera, wavelength and cell). With none of them
// given it names the default of the one it blames.
std::string refusal_message(const Pattern_Computation& computation, const Option_Values& given) {
  const std::string rule = "no pattern: " + computation.result.failure;
  const Parameter_State defaults;
  const auto involved = [&](std::string_view blamed, const Number& default_value,
                            std::initializer_list<std::string_view> others) {
    // The order of this list puts the blamed option first. A refused camera looks up camera, then
    // voltage, then the six cell options; if only the voltage was typed, the message names the
    // voltage alone.
    std::vector<std::string_view> options{blamed};
    options.insert(options.end(), others.begin(), others.end());
    options.insert(options.end(), cell_options.begin(), cell_options.end());
    const std::string named = given_options_text(given, options);
    return named.empty() ? default_option_error(blamed, field_text(default_value), rule)
                         : named + ": " + rule;
  };
  switch (computation.failure_cause) {
    case Refusal_Cause::voltage:
      return involved("voltage", defaults.accvolt, {});
    case Refusal_Cause::camera:
      return involved("camera", defaults.cameraC, {"voltage"});
    case Refusal_Cause::cell: {
      // The cell has more than one possible source: typed cell options are named first, then the
      // CIF file, and the default cell only when neither was given.
      std::string options = given_options_text(given, cell_options);
      if (options.empty()) {
        const std::string* cif = find_option(given, "cif");
        options = cif ? "the cell of --cif '" + *cif + "'" : "the default cell";
      }
      return options + ": " + rule;
    }
    // No option is singled out for this cause, so the rule is returned by itself.
    case Refusal_Cause::state:
      break;
  }
  return rule;
}

// The recorded pattern of --image under the figure's spots, laid and shown as the options say.
void lay_recorded_pattern(Figure& figure, const Image_Options& options, const Option_Values& given,
                          const Parameter_State& state) {
  Recorded_Pattern recorded = recorded_from_options(options, open_image_option(options), state);
  if (const std::string* text = find_option(given, "rotation")) {
    const Floating_Conversion value = convert_floating(*text);
    // The conversion status alone is not enough, since an infinity or NaN must not reach the
    // rotation of the underlay.
    if (value.status != Conversion_Status::Converted || !std::isfinite(value.value)) {
      throw Cli_Error(option_error("rotation", *text, "expected an angle in degrees"));
    }
    recorded.calibration.rotation_deg = value.value;
  }
  if (const std::string* text = find_option(given, "display")) {
    const std::optional<Display_Curve> curve = curve_from_name(lower_case(*text));
    if (!curve) {
      throw Cli_Error(option_error("display", *text, "expected log, gamma or linear"));
    }
    recorded.mapping.curve = *curve;
  }
  // Built last, so that a typed rotation or display curve has already replaced the one that came
  // with the recording.
  figure.underlay = underlay_of(recorded, pass_camera_constant_nm_mm(state));
}

}  // namespace

void refuse_output_over_input(const Option_Values& given, const std::string& output) {
  for (const std::string_view input : {"image", "cif"}) {
    const std::string* path = find_option(given, input);
    std::error_code unknown;
    // Compares the files themselves rather than the spelling of the paths, so a relative path or a
    // link to the input is caught too. The error code overload returns false instead of throwing,
    // so an output that does not exist yet passes.
    if (path && std::filesystem::equivalent(*path, output, unknown)) {
      throw Cli_Error(option_error("output", output,
                                   "is the file of --" + std::string(input) +
                                       ", which the image would overwrite: give another file"));
    }
  }
}

Pattern_Pass run_pattern_pass(Option_Values given, const Output_Settings& settings) {
  // Keeps the options as the user gave them, since the next call may add a derived zone to
  // `given`.
  const Option_Values typed = given;
  take_four_index_zone(given);
  Pattern_Pass pass;
  pass.structure = structure_from_options(given);
  const std::optional<Crystal_Structure>& structure = pass.structure;
  Parameter_State& state = pass.state;
  state = state_from_options(given, structure ? &*structure : nullptr);
  check_hexagonal_axes(typed, state, settings);
  const Crystal_Tilt tilt = parse_tilt(given);
  // The tilt belongs to the state and has to be set before run_pass, which computes from it.
  state.tilt_x_deg = tilt.x_deg;
  state.tilt_y_deg = tilt.y_deg;

  set_names(state);
  Pass_Outcome outcome =
      run_pass(state, structure ? &*structure : nullptr, settings.switches.kikuchi);
  // Only the computation is moved out here; the notes in `outcome` are still read further down.
  // The reference below points into `pass`, so it sees the moved result.
  pass.computation = std::move(outcome.computation);
  const Pattern_Computation& computation = pass.computation;
  if (!computation.result.failure.empty()) {
    throw Cli_Error(refusal_message(computation, given));
  }
  pass.annotation = std::move(outcome.notes.annotation);
  const std::optional<Pattern_Annotation>& annotation = pass.annotation;
  const std::optional<Dynamical_Options> dynamical_options =
      parse_dynamical_options(given, structure.has_value());
  if (dynamical_options && is_tilted(tilt)) {
    throw Cli_Error(option_error("tilt", *find_option(given, "tilt"),
                                 "not with --dynamical, which is computed on the zone"));
  }
  if (dynamical_options) {
    // Dereferences `structure`, so dynamical options may come back only when there is one;
    // parse_dynamical_options is told whether that is so.
    pass.dynamical =
        compute_dynamical_pass(*dynamical_options, *structure, state, computation.result, given);
  }
  const std::optional<Dynamical_Pass>& dynamical = pass.dynamical;
  const Pattern_Annotation* notes = annotation ? &*annotation : nullptr;
  // A separate annotation for the figure, made from the first entry of the dynamical intensities,
  // which therefore must not be empty. pass.annotation stays unchanged for the text writers.
  const std::optional<Pattern_Annotation> drawn_notes =
      dynamical ? std::optional(dynamical_annotation(*annotation, dynamical->spot_beams,
                                                     dynamical->intensities.front()))
                : std::nullopt;
  pass.kikuchi_strength = std::move(outcome.notes.kikuchi_strength);
  // Rings are computed only on request; otherwise pass.rings stays empty and the figure gets a
  // null pointer.
  if (settings.switches.rings) {
    Result<std::vector<Powder_Ring>> rings =
        pattern_rings(computation.result, state, structure ? &*structure : nullptr);
    if (!rings) {
      throw Cli_Error(option_error("rings", *find_option(given, "rings"), rings.error()));
    }
    pass.rings = std::move(rings).value();
  }
  pass.figure = build_pattern_figure(computation.result, state, settings.switches,
                                     drawn_notes ? &*drawn_notes : notes, pass.kikuchi_strength,
                                     pass.rings ? &*pass.rings : nullptr);
  if (const std::optional<Image_Options> image = parse_image_options(given)) {
    lay_recorded_pattern(pass.figure, *image, given, state);
  } else {
    // Both options act only on a recording, so without one they are refused instead of being
    // silently ignored.
    for (const std::string_view option : {"rotation", "display"}) {
      if (const std::string* text = find_option(given, option)) {
        throw Cli_Error(option_error(option, *text, "needs a recorded pattern (--image)"));
      }
    }
  }
  return pass;
}

int run_pattern_cli(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err) {
  return run_at_boundary(program_name, err, [&] {
    Cli_Request request = parse_cli_request(pattern_program(), arguments);
    if (request.help || request.version) {
      out << (request.help ? usage_text() : version_text());
      return finish_output(out);
    }
    const Output_Settings settings = parse_output_settings(request.given);
    if (settings.image_path) {
      // Checked before the pass is computed, so a clash of paths costs no computation and the
      // input file is still untouched.
      refuse_output_over_input(request.given, *settings.image_path);
    }
    const Pattern_Pass pass = run_pattern_pass(request.given, settings);
    const Crystal_Structure* structure = pass.structure ? &*pass.structure : nullptr;
    const Pattern_Annotation* notes = pass.annotation ? &*pass.annotation : nullptr;
    const Dynamical_Pass* dynamics = pass.dynamical ? &*pass.dynamical : nullptr;

    // The text is collected here and reaches `out` only after the image has been written, so a
    // failure in either writer leaves `out` empty.
    std::ostringstream text;
    if (settings.format == Output_Format::csv) {
      // The CSV writer receives neither rings nor Kikuchi strength nor figure; those go to the
      // JSON writer. An image requested along with CSV still shows the whole figure.
      write_pattern_csv(text, pass.computation, notes, dynamics);
    } else {
      write_pattern_json(text, pass.state, pass.computation, pass.figure, settings.switches,
                         structure, notes, dynamics, pass.kikuchi_strength,
                         pass.rings ? &*pass.rings : nullptr);
    }
    if (settings.image_path) {
      write_pattern_image(pass.figure, *settings.image_path, settings.dpi, err);
    }
    out << text.str();
    return finish_output(out);
  });
}

}  // namespace orlenta
