#include "tools/index_cli.h"

#include <algorithm>
#include <sstream>

#include "control/name_setting.h"
#include "control/parameter_state.h"
#include "display/recorded_pattern.h"
#include "image/pattern_centre.h"
#include "image/spot_finder.h"
#include "indexing/state_crystal.h"
#include "indexing/zone_identification.h"
#include "tools/cli_options.h"
#include "tools/image_options.h"
#include "tools/image_report.h"
#include "tools/index_options.h"
#include "tools/index_report.h"
#include "tools/pattern_state.h"

namespace orlenta {

namespace {

// The zones written when --top is not given.
constexpr int default_image_top = 5;

// --image: the recorded pattern indexed, written with its best zones; --describe: what was
// read.
void run_image_index(const Image_Options& options, const Option_Values& given, std::ostream& text,
                     std::ostream& notes) {
  const Recorded_Index pass = run_recorded_index(options, given);
  if (!pass.result) {
    write_image_description_json(text, *pass.image);
    return;
  }
  write_auto_index_json(text, *pass.result, pass.top);
  if (!pass.result->accepted) {
    notes << index_program_name << ": not sure of " << options.path << ": " << pass.result->verdict
          << '\n';
  }
}

}  // namespace

Recorded_Index run_recorded_index(const Image_Options& options, const Option_Values& given,
                                  std::shared_ptr<const Pattern_Image> image) {
  for (const std::string_view measured : {"r", "angle", "spots"}) {
    if (const std::string* value = find_option(given, measured)) {
      throw Cli_Error(option_error(measured, *value,
                                   "give measured spots or a recorded pattern (--image), not "
                                   "both"));
    }
  }
  if (parse_format(given) != Output_Format::json) {
    throw Cli_Error(option_error("format", *find_option(given, "format"),
                                 "a recorded pattern's indexing is written as JSON only"));
  }
  const int top = parse_top(given, default_image_top);
  const Image_Index_Settings sureness =
      parse_image_index_settings(given, true, options.centre.has_value());
  const std::optional<Crystal_Structure> structure = structure_from_options(given);
  Parameter_State state = state_from_options(given, structure ? &*structure : nullptr);
  set_names(state);
  Recorded_Index pass{top, image ? std::move(image) : open_image_option(options), std::nullopt};
  if (find_option(given, "describe")) {
    return pass;
  }
  // One spot search serves the centre and the indexing; a given centre needs none of its own.
  const Spot_Search search = find_spots(*pass.image);
  Pixel_Point centre{(pass.image->width() - 1) / 2.0, (pass.image->height() - 1) / 2.0};
  if (options.centre) {
    centre = *options.centre;
  } else if (const std::optional<Pattern_Centre> found =
                 find_pattern_centre(search.spots, search.direct_beam)) {
    centre = found->centre;
  }
  const Recorded_Pattern recorded =
      indexed_recording_from_options(options, pass.image, state, centre);
  Auto_Index_Query query = recorded_index_query(state, structure ? &*structure : nullptr, recorded);
  query.centre = centre;
  if (options.centre) {
    query.centre_uncertainty_px = sureness.centre_uncertainty_px;
  }
  query.pixel_size_mm = options.pixel_size_mm;
  if (sureness.scale_uncertainty) {
    query.options.scale_uncertainty = *sureness.scale_uncertainty;
  }
  const Result<Auto_Index_Result> indexed =
      auto_index_spots(search, pass.image->width(), pass.image->height(), query);
  if (!indexed) {
    throw Cli_Error("no indexing of " + options.path + ": " + indexed.error());
  }
  pass.result = *indexed;
  return pass;
}

Zone_Search run_zone_search(const Option_Values& given) {
  parse_image_index_settings(given, false, false);
  Zone_Search search{parse_index_settings(given), {}};
  const Index_Settings& settings = search.settings;
  const std::optional<Crystal_Structure> structure = structure_from_options(given);
  Parameter_State state = state_from_options(given, structure ? &*structure : nullptr);
  set_names(state);

  // With a structure its space group gives the absences and the Laue group.
  Zone_Query query = state_zone_query(state, settings.spots, settings.tolerances);
  query.crystal = pass_indexing_crystal(state, structure ? &*structure : nullptr);
  query.max_candidates = static_cast<std::size_t>(settings.top);
  Result<std::vector<Zone_Candidate>> found = identify_zone(query);
  if (!found) {
    throw Cli_Error("no search: " + found.error());
  }
  search.candidates = std::move(found.value());
  search.candidates.resize(
      std::min(search.candidates.size(), static_cast<std::size_t>(settings.top)));
  return search;
}

int run_index_cli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  return run_at_boundary(index_program_name, err, [&] {
    const Cli_Request request = parse_cli_request(index_program(), arguments);
    if (request.help || request.version) {
      out << (request.help ? cli_usage_text(index_program())
                           : cli_version_text(index_program_name));
      return finish_output(out);
    }
    if (const std::optional<Image_Options> image = parse_image_options(request.given)) {
      std::ostringstream text;
      std::ostringstream notes;
      run_image_index(*image, request.given, text, notes);
      out << text.str();
      err << notes.str();
      return finish_output(out);
    }
    if (find_option(request.given, "describe")) {
      throw Cli_Error("--describe needs a recorded pattern (--image)");
    }
    const Zone_Search search = run_zone_search(request.given);
    const Index_Settings& settings = search.settings;
    const std::span<const Zone_Candidate> candidates = search.candidates;

    std::ostringstream text;
    if (settings.format == Output_Format::csv) {
      write_candidates_csv(text, candidates, settings.spots.radii.size(),
                           settings.spots.angles.size());
    } else {
      write_candidates_json(text, candidates);
    }
    out << text.str();
    return finish_output(out);
  });
}

}  // namespace orlenta
