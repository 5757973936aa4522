// The zones a holder reaches, written as JSON.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

#include "tilt/zone_targets.h"

namespace orlenta {

// {"targets": [...]} in the order given, each with its zone [u, v, w], the family's name, the
// holder's alpha_deg and beta_deg and the angle_deg from the current zone; on hexagonal axes
// the zone and family also in four indices (zone_uvtw, family_uvtw). A non-empty `reason`
// follows the list as "reason". Doubles are written as their shortest round-trip text.
void write_targets_json(std::ostream& out, std::span<const Tilt_Target> targets,
                        bool hexagonal_axes, std::string_view reason = {});

}  // namespace orlenta
