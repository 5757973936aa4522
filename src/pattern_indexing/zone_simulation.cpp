#include "pattern_indexing/zone_simulation.h"

#include <algorithm>
#include <cmath>

#include "base/units.h"
#include "physics/compute_pattern.h"
#include "physics/reciprocal_grid.h"

namespace orlenta {

namespace {

constexpr Whole largest_order = 10;
// Only the zero layer is wanted; a small deviation keeps the excited set small.
constexpr double deviation_percent = 0.5;

// |h| = |g . a| <= |g| a: the order that reaches every reflection within |g|.
Whole order_for(const Unit_Cell& cell, double max_reciprocal_length) {
  const double longest = std::max({cell.a, cell.b, cell.c});
  const double reach = std::ceil(max_reciprocal_length * longest);
  return static_cast<Whole>(std::clamp(reach, 1.0, static_cast<double>(largest_order)));
}

}  // namespace

Result<Zone_Simulation> simulate_zone(const Indexing_Crystal& crystal, double accvolt,
                                      const Zone_Axis& zone, double max_reciprocal_length) {
  Pattern_Request request;
  request.cell = crystal.cell;
  request.system = crystal.system_no;
  request.lattice = crystal.bravais;
  request.voltage_kv = accvolt;
  request.zone = {zone.u, zone.v, zone.w};
  request.deviation = deviation_percent / percent_per_fraction;
  request.order = order_for(crystal.cell, max_reciprocal_length);
  // The points are placed in nm^-1 directly; the camera length plays no part.
  const Pattern_Computation pass =
      compute_pattern_with(request, [&request](const Cell_Geometry& geometry) {
        return excited_points_nm_inv(geometry, request.order, request.deviation);
      });
  if (!pass.result.failure.empty()) {
    return failure(pass.result.failure);
  }
  // The computation's allowed set already leaves out what the centring forbids.
  Zone_Simulation out;
  out.wavelength_nm = pass.geometry.wavelength;
  for (std::size_t i = 0; i < pass.result.indices.size(); ++i) {
    const Miller_Index g = miller_of(pass.result.indices[i], pass.result.hkl_order);
    if (g == Miller_Index{} || zone_product(g, zone) != 0 ||
        (crystal.is_absent && crystal.is_absent(g.h, g.k, g.l))) {
      continue;
    }
    const Spot& spot = pass.result.diff_spot[i];
    const Reciprocal_Point p{spot.x, spot.y};
    if (std::hypot(p.x_nm_inv, p.y_nm_inv) > max_reciprocal_length) {
      continue;
    }
    out.spots.push_back({p, spot.weight});
    out.indices.push_back(g);
  }
  return out;
}

}  // namespace orlenta
