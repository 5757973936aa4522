/*
 * Runs the tilt tool from its arguments to the exit status. The crystal comes first, because
 * reading the zone and spot depends on its axes; the request built on it then asks either for one
 * target or for the zones in reach. The JSON is collected as text and returned only after a
 * requested stereogram has been dealt with, so a Cli_Error on the way leaves `out` untouched.
 */
#include "tools/tilt_cli.h"

#include <sstream>

#include "crystal/four_index.h"
#include "figure/recorded_pattern.h"
#include "figure/stereogram_painter.h"
#include "figure/tilt_source.h"
#include "session/name_setting.h"
#include "session/parameter_state.h"
#include "tools/cli_options.h"
#include "tools/pattern_image.h"
#include "tools/pattern_state.h"
#include "tools/tilt_options.h"
#include "tools/tilt_report.h"

namespace orlenta {

std::string tilt_targets_json(const Option_Values& given, std::ostream& err) {
  // state_from_options gets only the crystal's options; parse_tilt_request reads the tilt options
  // from the full set.
  const Option_Values crystal_given = crystal_options(given);
  const std::optional<Crystal_Structure> structure = structure_from_options(crystal_given);
  Parameter_State state = state_from_options(crystal_given, structure ? &*structure : nullptr);
  set_names(state);

  // With a structure its point group names the families.
  const Tilt_Request tilt =
      parse_tilt_request(given, pass_indexing_crystal(state, structure ? &*structure : nullptr));
  const bool hexagonal_axes = has_hexagonal_axes(state.System_No, state.bravais);

  std::ostringstream text;
  if (tilt.target) {
    const Result<Target_Answer> answer = zone_target(tilt.query, *tilt.target);
    if (!answer) {
      throw Cli_Error("no tilt: " + answer.error());
    }
    std::vector<Tilt_Target> targets;
    // An unreachable target is an answer and not an error: the list stays empty, the reason goes
    // with it and no exception is thrown.
    if (answer->target) {
      targets.push_back(*answer->target);
    }
    write_targets_json(text, targets, hexagonal_axes, answer->reason);
  } else {
    const Result<std::vector<Tilt_Target>> targets = reachable_zones(tilt.query);
    if (!targets) {
      throw Cli_Error("no tilt: " + targets.error());
    }
    write_targets_json(text, *targets, hexagonal_axes);
  }
  if (tilt.stereogram_path) {
    const Result<Stereogram> picture = stereogram(
        tilt.query,
        shown_bands(tilt.query.crystal, state.accvolt.value(), structure ? &*structure : nullptr));
    if (!picture) {
      throw Cli_Error("no stereogram: " + picture.error());
    }
    const Stereogram_Figure figure = stereogram_figure(*picture, hexagonal_axes);
    save_with_gui(
        [&] { return save_stereogram(figure, QString::fromStdString(*tilt.stereogram_path)); },
        err);
  }
  return text.str();
}

int run_tilt_cli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  try {
    const Cli_Request request = parse_cli_request(tilt_program(), arguments);
    if (request.help || request.version) {
      out << (request.help ? cli_usage_text(tilt_program()) : cli_version_text(tilt_program_name));
      return finish_output(out);
    }
    // The call finishes before its text is inserted into `out`, so a Cli_Error from it reaches the
    // handler with no partial JSON written.
    out << tilt_targets_json(request.given, err);
    return finish_output(out);
  } catch (const Cli_Error& error) {
    err << tilt_program_name << ": " << error.what() << '\n';
    return cli_error_status;
  }
}

}  // namespace orlenta
