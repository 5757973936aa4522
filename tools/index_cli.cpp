/*
 * Runs the indexing program: it parses the arguments and then indexes either a recorded pattern or
 * spots measured by hand. With --image, run_recorded_index returns a Recorded_Index whose filled
 * member tells run_image_index which JSON to write; without it, run_zone_search searches from the
 * measured radii and angles. Both paths build the crystal and state from the same options and
 * report failure by throwing, which run_index_cli leaves to run_at_boundary. Output is gathered in
 * strings first and copied to the streams only once the work has succeeded.
 */
#include "tools/index_cli.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <sstream>

#include "figure/recorded_pattern.h"
#include "image/pattern_centre.h"
#include "image/spot_finder.h"
#include "indexing/zone_identification.h"
#include "pattern_indexing/phase_identification.h"
#include "session/name_setting.h"
#include "session/parameter_state.h"
#include "session/state_crystal.h"
#include "tools/cli_options.h"
#include "tools/image_options.h"
#include "tools/image_report.h"
#include "tools/index_options.h"
#include "tools/index_report.h"
#include "tools/pattern_state.h"
#include "tools/ring_report.h"

namespace orlenta {

namespace {

// Each --cif a phase the recorded pattern may belong to.
constexpr std::array<std::string_view, 1> repeatable_options{"cif"};

// The zones written when --top is not given.
constexpr int default_image_top = 5;

// Each --cif as a phase: its crystal read as a lone --cif would be, named by the structure,
// else by the file.
std::vector<Candidate_Phase> phases_from_options(const Option_Values& given,
                                                 const std::vector<std::string>& paths) {
  // Checked before any file is read.
  if (const std::string* block = find_option(given, "block")) {
    throw Cli_Error(
        option_error("block", *block, "names a block of one --cif file, not of several"));
  }
  std::vector<Candidate_Phase> phases;
  for (const std::string& path : paths) {
    // A copy of all the options with only the file replaced, so the other options apply to each
    // phase alike.
    Option_Values one = given;
    one["cif"] = path;
    const std::optional<Crystal_Structure> structure = structure_from_options(one);
    Parameter_State state = state_from_options(one, &*structure);
    set_names(state);
    // The structure is dereferenced without a test, which relies on `one` naming a file. An
    // unnamed structure from data/al.cif is called al.cif, without its directory.
    phases.push_back({structure->name.empty() ? std::filesystem::path(path).filename().string()
                                              : structure->name,
                      pass_indexing_crystal(state, &*structure)});
  }
  return phases;
}

// --image: the spots found on the recorded pattern, its zones and the best fit, for one phase or
// among several (`cif_paths`); --describe: what was read.
void run_image_index(const Image_Options& options, const Option_Values& given,
                     const std::vector<std::string>& cif_paths, std::ostream& text,
                     std::ostream& notes) {
  // The branches follow the ways run_recorded_index can return: rings, phases, a single result, or
  // only the image for --describe. A new kind of result needs its own branch here, or it would be
  // written as a description.
  const Recorded_Index pass = run_recorded_index(options, given, cif_paths);
  if (pass.rings) {
    write_ring_calibration_json(text, *pass.rings);
    // Doubt is not a failure: the JSON is written in full and the reason goes to the notes, here
    // and in the two branches below.
    if (!pass.rings->match.confident) {
      notes << index_program_name << ": no confident match for " << options.path << ": "
            << pass.rings->match.doubt << '\n';
    }
  } else if (pass.phases) {
    write_phase_index_json(text, *pass.phases, pass.top);
    if (!pass.phases->confident) {
      notes << index_program_name << ": not sure of " << options.path << ": "
            << pass.phases->verdict << '\n';
    }
  } else if (pass.result) {
    write_auto_index_json(text, *pass.result, pass.top);
    if (!pass.result->accepted) {
      notes << index_program_name << ": not sure of " << options.path << ": "
            << pass.result->verdict << '\n';
    }
  } else {
    write_image_description_json(text, *pass.image);
  }
}

}  // namespace

// The steps run from cheap to costly: contradictory options are refused first, then the settings
// and the structure are read, and only then is the image opened and searched. `image` may be null,
// in which case the file named by the options is opened.
Recorded_Index run_recorded_index(const Image_Options& options, const Option_Values& given,
                                  const std::vector<std::string>& cif_paths,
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
  // This path returns early with only `rings` filled: pass.image and pass.top keep their initial
  // values, so a caller must test rings before using them.
  if (find_option(given, "rings")) {
    if (const std::string* distortion = find_option(given, "distortion")) {
      throw Cli_Error(option_error("distortion", *distortion,
                                   "a ring pattern's distortion is fitted, not given (--rings)"));
    }
    Recorded_Index pass;
    pass.rings = run_ring_calibration(options, given, image);
    return pass;
  }
  // Parsed before the image is opened, so a bad setting is reported without reading the file.
  const int top = parse_top(given, default_image_top);
  const Image_Index_Settings sureness =
      parse_image_index_settings(given, true, options.centre.has_value());
  const std::optional<Crystal_Structure> structure = structure_from_options(given);
  Parameter_State state = state_from_options(given, structure ? &*structure : nullptr);
  set_names(state);
  Recorded_Index pass;
  pass.top = top;
  // An image handed in by the caller is used as it is, and the path then serves only for messages.
  pass.image = image ? std::move(image) : open_image_option(options);
  // The settings and the structure have been read by now, so --describe still fails on errors in
  // them. Leaving phases and result empty is what marks a description.
  if (find_option(given, "describe")) {
    return pass;
  }
  // One spot search serves the centre and the indexing; a given centre needs none of its own.
  const Spot_Search search = find_spots(*pass.image);
  // The fallback is the middle of the pixel grid, where the first pixel has coordinate 0: a width
  // of 1024 gives 511.5. A given centre replaces it, else one found from the spots; if neither
  // exists, it stands.
  Pixel_Point centre{(pass.image->width() - 1) / 2.0, (pass.image->height() - 1) / 2.0};
  if (options.centre) {
    centre = *options.centre;
  } else if (const std::optional<Pattern_Centre> found =
                 find_pattern_centre(search.spots, search.direct_beam)) {
    centre = found->centre;
  }
  // The recording and the query below get the same centre, so the fit starts from the point the
  // spots are measured against.
  const Recorded_Pattern recorded =
      indexed_recording_from_options(options, pass.image, state, centre);
  Auto_Index_Query query = recorded_index_query(state, structure ? &*structure : nullptr, recorded);
  query.centre = centre;
  // The uncertainty belongs to a centre the user gave; for a found one the query keeps its own
  // value.
  if (options.centre) {
    query.centre_uncertainty_px = sureness.centre_uncertainty_px;
  }
  query.pixel_size_mm = options.pixel_size_mm;
  // Scale uncertainty and distortion replace the query's values only when they were given.
  if (sureness.scale_uncertainty) {
    query.options.scale_uncertainty = *sureness.scale_uncertainty;
  }
  if (sureness.distortion) {
    query.distortion = *sureness.distortion;
  }
  // Several files mean a choice among phases; one file or none goes to the plain indexing below.
  // Both use the same search and query, so the settings above apply to either.
  if (cif_paths.size() > 1) {
    const std::vector<Candidate_Phase> phases = phases_from_options(given, cif_paths);
    const Result<Phase_Identification> identified =
        identify_phase_spots(search, pass.image->width(), pass.image->height(), query, phases);
    // An error here means no indexing came out at all, which is a failure of the run. An uncertain
    // one comes back as a result with a verdict and is returned normally.
    if (!identified) {
      throw Cli_Error("no indexing of " + options.path + ": " + identified.error());
    }
    pass.phases = *identified;
    return pass;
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
  // The returned settings are dropped, as measured spots have no use for them; only an error
  // raised by the call matters.
  parse_image_index_settings(given, false, false);
  check_ring_option(given);
  // The candidates start empty and are filled after the search. `settings` refers into this
  // object, so it must not be replaced in between.
  Zone_Search search{parse_index_settings(given), {}};
  const Index_Settings& settings = search.settings;
  const std::optional<Crystal_Structure> structure = structure_from_options(given);
  Parameter_State state = state_from_options(given, structure ? &*structure : nullptr);
  set_names(state);

  // With a structure its space group gives the absences and the Laue group.
  Zone_Query query = state_zone_query(state, settings.spots, settings.tolerances);
  query.crystal = pass_indexing_crystal(state, structure ? &*structure : nullptr);
  // The limit goes into the query, and the list is cut to the same limit again below.
  query.max_candidates = static_cast<std::size_t>(settings.top);
  Result<std::vector<Zone_Candidate>> found = identify_zone(query);
  if (!found) {
    throw Cli_Error("no search: " + found.error());
  }
  search.candidates = std::move(found.value());
  // Taking the smaller size means the list can only shrink: 8 candidates with a top of 5 become 5,
  // while 3 stay 3 and no blank ones are added.
  search.candidates.resize(
      std::min(search.candidates.size(), static_cast<std::size_t>(settings.top)));
  return search;
}

int run_index_cli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  // All the work happens inside this function object, so an exception from any step below reaches
  // run_at_boundary, and the value returned here is the program's status.
  return run_at_boundary(index_program_name, err, [&] {
    const Cli_Request request = parse_cli_request(index_program(), arguments, repeatable_options);
    // Answered before the other options are examined, so help works beside options that would be
    // refused. With both given, help wins.
    if (request.help || request.version) {
      out << (request.help ? cli_usage_text(index_program())
                           : cli_version_text(index_program_name));
      return finish_output(out);
    }
    // Looked up with find because the option may be absent, which gives an empty list.
    const auto cifs = request.repeated.find("cif");
    const std::vector<std::string> cif_paths =
        cifs == request.repeated.end() ? std::vector<std::string>{} : cifs->second;
    const std::optional<Image_Options> image = parse_image_options(request.given);
    // Only the recorded-pattern path compares phases, so several files are refused here and not
    // silently reduced to one.
    if (cif_paths.size() > 1 && !image) {
      throw Cli_Error("several --cif need a recorded pattern (--image)");
    }
    if (image) {
      // Collected in strings so that an exception partway leaves no half-written JSON on the
      // output. The notes are held back too and follow the result.
      std::ostringstream text;
      std::ostringstream notes;
      run_image_index(*image, request.given, cif_paths, text, notes);
      out << text.str();
      err << notes.str();
      return finish_output(out);
    }
    // Reached only without --image, where there is nothing to describe.
    if (find_option(request.given, "describe")) {
      throw Cli_Error("--describe needs a recorded pattern (--image)");
    }
    const Zone_Search search = run_zone_search(request.given);
    const Index_Settings& settings = search.settings;
    // A view into `search`, which must therefore outlive the writing below.
    const std::span<const Zone_Candidate> candidates = search.candidates;

    // Buffered for the same reason as above: the output receives either the whole text or nothing.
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
