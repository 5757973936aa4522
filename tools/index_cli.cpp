#include "tools/index_cli.h"

#include <algorithm>
#include <sstream>

#include "control/name_setting.h"
#include "control/parameter_state.h"
#include "indexing/state_crystal.h"
#include "indexing/zone_identification.h"
#include "tools/cli_options.h"
#include "tools/index_options.h"
#include "tools/index_report.h"
#include "tools/pattern_state.h"

namespace orlenta {

int run_index_cli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  try {
    const Cli_Request request = parse_cli_request(index_program(), arguments);
    if (request.help || request.version) {
      out << (request.help ? cli_usage_text(index_program())
                           : cli_version_text(index_program_name));
      return finish_output(out);
    }
    const Index_Settings settings = parse_index_settings(request.given);
    Parameter_State state = state_from_options(request.given);
    set_names(state);

    const Result<std::vector<Zone_Candidate>> found =
        identify_zone(state_zone_query(state, settings.spots, settings.tolerances));
    if (!found) {
      throw Cli_Error("no search: " + found.error());
    }
    const std::span<const Zone_Candidate> candidates(
        found.value().data(),
        std::min(found.value().size(), static_cast<std::size_t>(settings.top)));

    std::ostringstream text;
    if (settings.format == Output_Format::csv) {
      write_candidates_csv(text, candidates, settings.spots.radii.size(),
                           settings.spots.angles.size());
    } else {
      write_candidates_json(text, candidates);
    }
    out << text.str();
    return finish_output(out);
  } catch (const Cli_Error& error) {
    err << index_program_name << ": " << error.what() << '\n';
    return cli_error_status;
  }
}

}  // namespace orlenta
