// The indexing settings the benchmarks use for 2k x 2k recorded patterns.
#pragma once

#include "pattern_indexing/auto_indexing.h"

namespace orlenta {

// The spot search and the tolerances for 2k x 2k patterns drawn as the tests' 512 x 512 ones
// with every length four times as long.
inline void widen_for_2k(Auto_Index_Query& query) {
  query.spot_finder.centroid_radius_px = 6;
  query.spot_finder.min_separation_px = 8;
  query.options.spot_tolerance_px = 4;
  query.options.net.tolerance_px = 4;
  query.options.match.start_tolerance_px = 16;
  query.options.match.final_tolerance_px = 5;
}

}  // namespace orlenta
