// orlenta-index: zone axes of a crystal that fit measured spots, as JSON or CSV.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "image/pattern_image.h"
#include "indexing/zone_identification.h"
#include "pattern_indexing/auto_indexing.h"
#include "pattern_indexing/phase_identification.h"
#include "powder/ring_calibration.h"
#include "tools/cli_options.h"
#include "tools/image_options.h"
#include "tools/index_options.h"

namespace orlenta {

// The zone search of the measured spots in `given`, checked as the tool checks them: the
// settings and at most --top candidates, best first. Throws Cli_Error.
struct Zone_Search {
  Index_Settings settings;
  std::vector<Zone_Candidate> candidates;
};
Zone_Search run_zone_search(const Option_Values& given);

// A recorded pattern indexed as --image indexes it: the zones written (--top), the image, and
// whichever result applies: the indexing of one crystal, the phase among several --cif, or the
// ring calibration of --rings; none with --describe.
struct Recorded_Index {
  int top = 0;
  std::shared_ptr<const Pattern_Image> image;
  std::optional<Auto_Index_Result> result;
  std::optional<Phase_Identification> phases;
  std::optional<Ring_Calibration> rings;
};

// The checks of --image and its indexing, each of `cif_paths` a phase when there are several;
// `image`, when given, holds the pixels in place of the file of `options`. Throws Cli_Error.
Recorded_Index run_recorded_index(const Image_Options& options, const Option_Values& given,
                                  const std::vector<std::string>& cif_paths,
                                  std::shared_ptr<const Pattern_Image> image = nullptr);

// orlenta-index: finds the zone axes of the crystal given as options (taken as orlenta-pattern
// takes them) that fit the measured spots, and writes the candidates, best first, to `out` as
// JSON or CSV. `arguments` are the command-line arguments after the program name. Errors go to
// `err`, with nothing on `out`. Returns the exit status: 0, or 2 for any error.
int run_index_cli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace orlenta
