#include "tools/pattern_cli.h"

#include <sstream>

#include "control/name_setting.h"
#include "control/parameter_state.h"
#include "display/pattern_figure.h"
#include "physics/compute_pattern.h"
#include "tools/pattern_image.h"
#include "tools/pattern_options.h"
#include "tools/pattern_report.h"
#include "tools/pattern_state.h"

namespace orlenta {

namespace {

constexpr int error_status = 2;

}  // namespace

int run_pattern_cli(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err) {
  try {
    const Pattern_Request request = parse_request(arguments);
    if (request.help) {
      out << usage_text();
      return 0;
    }
    const Output_Settings settings = parse_output_settings(request.given);
    Parameter_State state = state_from_options(request.given);
    state.midx = settings.midx;
    state.gl = settings.gl;
    state.extinct = settings.extinct;

    set_names(state);
    const Pattern_Computation computation = compute_pattern(state);
    if (!computation.result.failure.empty()) {
      throw Cli_Error("no pattern: " + computation.result.failure);
    }
    const Figure figure = build_pattern_figure(computation.result, state);

    std::ostringstream text;
    if (settings.format == Output_Format::csv) {
      write_pattern_csv(text, computation);
    } else {
      write_pattern_json(text, state, computation, figure);
    }
    if (settings.image_path) {
      write_pattern_image(figure, *settings.image_path, settings.dpi);
    }
    out << text.str();
    return 0;
  } catch (const Cli_Error& error) {
    err << program_name << ": " << error.what() << '\n';
    return error_status;
  }
}

}  // namespace orlenta
