// Zone candidates written as JSON or CSV.
#pragma once

#include <ostream>
#include <span>

#include "indexing/zone_identification.h"

namespace orlenta {

// The candidates as one JSON object {"candidates": [...]}, best first, each with its zone
// [u, v, w], the indices [h, k, l] of each measured spot in the order given, their predicted R
// (mm) and angles (degrees, in the order measured), its residual and its score. Doubles are
// written as their shortest round-trip text.
void write_candidates_json(std::ostream& out, std::span<const Zone_Candidate> candidates);

// The candidates as CSV, one row per candidate, best first: rank, u, v, w, the indices of each
// spot (h1, k1, l1, ...), the predicted R of each (r1_mm, ...), the predicted angles
// (angle_1_2_deg, then angle_1_3_deg and angle_2_3_deg as measured), residual, score.
// `spot_count` and `angle_count` are those of the measurement.
void write_candidates_csv(std::ostream& out, std::span<const Zone_Candidate> candidates,
                          std::size_t spot_count, std::size_t angle_count);

}  // namespace orlenta
