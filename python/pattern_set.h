// The geometric patterns of many zones or orientations, computed over several threads.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "physics/oriented_pattern.h"
#include "physics/pattern_request.h"

namespace orlenta::python {
// The spots of many patterns as flat columns, `offsets[z]..offsets[z + 1]` those of pattern z.
struct Pattern_Set {
  std::vector<std::int64_t> offsets{0};
  std::vector<std::int64_t> hkl;  // three per spot
  std::vector<double> xy_mm;      // two per spot
  std::vector<double> weight;
  std::vector<bool> allowed;
  double wavelength_nm = 0.0;
  // The first zone or orientation refused, with the reason; empty when each gave a pattern.
  std::string failure;
};

// The patterns of `request` along each of `zones` ([u, v, w] each), over `threads` threads.
Pattern_Set compute_pattern_set(const Pattern_Request& request,
                                std::span<const Beam_Direction> zones, unsigned threads);

// The patterns of `request` with the crystal turned by each of `orientations` in place of its
// zone, over `threads` threads.
Pattern_Set compute_pattern_set(const Pattern_Request& request,
                                std::span<const Orientation_Matrix> orientations, unsigned threads);

}  // namespace orlenta::python
