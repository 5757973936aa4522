// A crystal as a ring standard: its name and its ring list out to beyond any recording.
#pragma once

#include <string>

#include "base/result.h"
#include "powder/powder_rings.h"
#include "powder/ring_matching.h"

namespace orlenta {

// The crystal's rings are listed out to this q (d = 0.025 nm), or as far as max_ring_index
// reaches on its longest axis: beyond any recorded ring pattern.
inline constexpr double ring_list_q_max_nm_inv = 40.0;

// The rings of `crystal` named `name`, out to ring_list_q_max_nm_inv; a failure when the
// crystal gives no ring list.
Result<Ring_Phase> ring_phase(std::string name, const Ring_Crystal& crystal);

}  // namespace orlenta
