/*
 * Takes a request through a fixed chain: rule check, cell geometry, excited points, centring
 * split. The first three stages can each end the pass early with a reason in result.failure and no
 * spots. The excited points come from a callable, so another way of orienting the crystal can
 * reuse the chain around it.
 */
#include "physics/compute_pattern.h"

#include <cmath>
#include <utility>

#include "physics/crystal_tilt.h"
#include "physics/reciprocal_grid.h"
#include "physics/request_rules.h"
#include "physics/split_by_centring.h"

namespace orlenta {

Pattern_Computation compute_pattern(const Pattern_Request& request) {
  return compute_pattern_with(request, [&request](const Cell_Geometry& geometry) {
    return is_tilted(request.tilt)
               ? tilted_excited_points(geometry, request.order, request.camera_length_m,
                                       request.deviation, request.tilt)
               : excited_points(geometry, request.order, request.camera_length_m,
                                request.deviation);
  });
}

Pattern_Computation compute_pattern_with(const Pattern_Request& request,
                                         const Point_Excitation& excite) {
  Pattern_Computation pass;
  pass.result.hkl_order = request.order;
  // Nothing is computed from a request that breaks a rule; failure_cause then keeps its default,
  // state.
  if (const std::optional<Rule_Break> broken = check_request(request)) {
    pass.result.failure = rule_reason(*broken, request);
    return pass;
  }

  pass.geometry = make_cell_geometry(request.cell, request.zone, request.voltage_kv);
  // Copied before the geometry is judged, so a refused cell still reports its mean when that is
  // finite.
  if (std::isfinite(pass.geometry.rec_const_ave)) {
    pass.result.rec_const_ave = pass.geometry.rec_const_ave;
  }
  if (auto refusal = geometry_refusal(pass.geometry)) {
    pass.result.failure = std::move(refusal->reason);
    pass.failure_cause = refusal->cause;
    return pass;
  }

  Diffraction_Result excited = excite(pass.geometry);
  // On refusal the excited points are dropped with the local, while pass.result keeps the order
  // and mean set above.
  if (auto refusal = spots_refusal(excited)) {
    pass.result.failure = std::move(refusal->reason);
    pass.failure_cause = refusal->cause;
    return pass;
  }
  // The split replaces the whole result. Order and mean are read from `excited`, not from the
  // request, so an `excite` callable must fill in both.
  pass.result = split_by_centring(std::move(excited.indices_all), std::move(excited.diff_spot_all),
                                  excited.hkl_order, request.lattice, excited.rec_const_ave);
  return pass;
}

}  // namespace orlenta
