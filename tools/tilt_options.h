// The options of orlenta-tilt: the zone on the beam, a spot's direction, the holder, the targets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "indexing/zone_identification.h"
#include "tilt/zone_targets.h"
#include "tools/cli_options.h"

namespace orlenta {

inline constexpr std::string_view tilt_program_name = "orlenta-tilt";

// The options of orlenta-tilt: the crystal's as orlenta-pattern takes them, then the zone, the
// spot, the holder and the targets.
const Cli_Program& tilt_program();

// The options that name the crystal, as state_from_options reads them.
Option_Values crystal_options(const Option_Values& given);

// What orlenta-tilt is asked.
struct Tilt_Request {
  Tilt_Query query;
  std::optional<Zone_Axis> target;             // --target: only this zone
  std::optional<std::string> stereogram_path;  // --stereogram: .svg, .png or .pdf
};

// The query on `crystal` of the zone, spot, holder and target options, checked (four indices
// are read on hexagonal axes); throws Cli_Error with the option, its value and the rule broken.
Tilt_Request parse_tilt_request(const Option_Values& given, const Indexing_Crystal& crystal);

}  // namespace orlenta
