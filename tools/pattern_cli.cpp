#include "tools/pattern_cli.h"

#include <sstream>

#include "control/name_setting.h"
#include "control/number_text.h"
#include "control/parameter_state.h"
#include "display/pattern_figure.h"
#include "physics/compute_pattern.h"
#include "structure/pattern_annotation.h"
#include "tools/pattern_image.h"
#include "tools/pattern_options.h"
#include "tools/pattern_report.h"
#include "tools/pattern_state.h"

namespace orlenta {

namespace {

constexpr int error_status = 2;

// A full disk or a closed pipe shows only when the stream is flushed: the run succeeds only if
// every byte of the output has gone out.
int finish_output(std::ostream& out) {
  out.flush();
  if (!out) {
    throw Cli_Error(
        "the output could not be written in full (is the disk full or the pipe "
        "closed?)");
  }
  return 0;
}

// A computed pattern that is refused names the options that it blames, with their values.
std::string refusal_message(const Pattern_Computation& computation, const Option_Values& given) {
  const std::string rule = "no pattern: " + computation.result.failure;
  const Parameter_State defaults;
  const auto single = [&](std::string_view option, const Number& default_value) {
    const std::string* text = find_option(given, option);
    return text ? option_error(option, *text, rule)
                : default_option_error(option, field_text(default_value), rule);
  };
  switch (computation.failure_cause) {
    case Refusal_Cause::voltage:
      return single("voltage", defaults.accvolt);
    case Refusal_Cause::camera:
      return single("camera", defaults.cameraC);
    case Refusal_Cause::cell: {
      std::string options;
      for (const std::string_view option : {"a", "b", "c", "alpha", "beta", "gamma"}) {
        if (const std::string* text = find_option(given, option)) {
          options += (options.empty() ? "--" : ", --") + std::string(option) + " '" + *text + "'";
        }
      }
      if (options.empty()) {
        const std::string* cif = find_option(given, "cif");
        options = cif ? "the cell of --cif '" + *cif + "'" : "the default cell";
      }
      return options + ": " + rule;
    }
    case Refusal_Cause::state:
      break;
  }
  return rule;
}

}  // namespace

int run_pattern_cli(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err) {
  try {
    const Pattern_Request request = parse_request(arguments);
    if (request.help || request.version) {
      out << (request.help ? usage_text() : version_text());
      return finish_output(out);
    }
    const Output_Settings settings = parse_output_settings(request.given);
    const std::optional<Crystal_Structure> structure = structure_from_options(request.given);
    Parameter_State state = state_from_options(request.given, structure ? &*structure : nullptr);

    set_names(state);
    const Pattern_Computation computation = compute_pattern(state);
    if (!computation.result.failure.empty()) {
      throw Cli_Error(refusal_message(computation, request.given));
    }
    const std::optional<Pattern_Annotation> annotation =
        structure ? std::optional(annotate_pattern(computation.result, state, *structure))
                  : std::nullopt;
    const Pattern_Annotation* notes = annotation ? &*annotation : nullptr;
    const Figure figure = build_pattern_figure(computation.result, state, settings.switches, notes);

    std::ostringstream text;
    if (settings.format == Output_Format::csv) {
      write_pattern_csv(text, computation, notes);
    } else {
      write_pattern_json(text, state, computation, figure, structure ? &*structure : nullptr,
                         notes);
    }
    if (settings.image_path) {
      write_pattern_image(figure, *settings.image_path, settings.dpi, err);
    }
    out << text.str();
    return finish_output(out);
  } catch (const Cli_Error& error) {
    err << program_name << ": " << error.what() << '\n';
    return error_status;
  }
}

}  // namespace orlenta
