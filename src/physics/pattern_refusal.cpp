/*
 * Puts a failed computation into words at three stages: a rule the request breaks, a geometry that
 * came out degenerate, and spots that are not finite. rule_reason only words a verdict that
 * check_request has reached, while geometry_refusal and spots_refusal do the testing themselves
 * and name the parameter to blame. The last blame holds only in that order: a bad spot points to
 * the camera constant once the geometry has passed.
 */
#include "physics/pattern_refusal.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "base/units.h"
#include "crystal/crystal_catalogue.h"
#include "crystal/snap_component.h"

namespace orlenta {

namespace {

bool all_finite(std::initializer_list<double> values) {
  for (const double value : values) {
    if (!std::isfinite(value)) {
      return false;
    }
  }
  return true;
}

}  // namespace

// order_range leaves the switch for the return at the end, the one place that reads the request,
// to quote its order.
std::string rule_reason(const Rule_Break& broken, const Pattern_Request& request) {
  switch (broken.rule) {
    case Request_Rule::length_finite:
      return "Lattice constants must be finite numbers";
    case Request_Rule::length_positive:
      return "Lattice constants must be positive";
    case Request_Rule::angle_finite:
      return "Angles must be finite numbers";
    case Request_Rule::angle_range:
      return "Angles must lie strictly between " + std::to_string(min_angle_degrees) + " and " +
             std::to_string(max_angle_degrees) + " degrees";
    case Request_Rule::angles_form_cell:
      return "The angles admit no cell";
    case Request_Rule::beam_direction:
      return "The beam direction 0 0 0 has no direction";
    case Request_Rule::voltage_finite:
      return "Acceleration voltage must be a finite number";
    case Request_Rule::voltage_positive:
      return "Acceleration voltage must be positive";
    case Request_Rule::camera_finite:
      return "Camera constant must be a finite number";
    case Request_Rule::camera_positive:
      return "Camera constant must be positive";
    case Request_Rule::deviation_finite:
      return "Allowable deviation must be a finite number";
    case Request_Rule::deviation_range:
      return "Allowable deviation must lie between " + std::to_string(min_deviation_percent) +
             " and " + std::to_string(max_deviation_percent) + " %";
    case Request_Rule::tilt_range:
      // The cast prints 45, where the double itself would read 45.000000.
      return "Crystal tilts must lie within " +
             std::to_string(static_cast<int>(largest_crystal_tilt_deg)) + " degrees of 0";
    case Request_Rule::order_range:
      break;
  }
  return "Diffraction order " + std::to_string(request.order) + " is outside " +
         std::to_string(min_order) + " to " + std::to_string(max_order);
}

std::optional<Refusal> geometry_refusal(const Cell_Geometry& g) {
  // The negated comparison catches NaN along with zero and negative values; infinity passes it and
  // needs the second test.
  if (!(g.wavelength > 0) || !std::isfinite(g.wavelength)) {
    return Refusal{"The wavelength at this voltage is not a positive number",
                   Refusal_Cause::voltage};
  }
  // A vector snapped into the plane of the others (a length below a thousandth of the
  // wavelength) leaves the reciprocal lattice and the turns without a direction.
  if (g.b_y == 0 || g.c_z == 0) {
    const double longest_edge =
        std::max({std::fabs(g.a_x), std::hypot(g.b_x, g.b_y), std::hypot(g.c_x, g.c_y, g.c_z)});
    // With the factor of 1000 that the messages name, a wavelength of 2 nm sets the limit at 0.002
    // nm: a longest edge of 0.001 nm blames the voltage, one of 0.5 nm blames the cell for its
    // short edge.
    if (!(longest_edge >= g.wavelength / snapping_fraction)) {
      return Refusal{
          "The wavelength at this voltage is more than a thousand times the longest "
          "cell edge",
          Refusal_Cause::voltage};
    }
    return Refusal{"A cell edge is shorter than a thousandth of the wavelength",
                   Refusal_Cause::cell};
  }
  // Tested after the snapped vectors, so that a zero b_y or c_z gets its own reason even where it
  // made derived values infinite.
  if (!all_finite({g.wavelength, g.cell_volume,   g.a_x,        g.a_y,        g.a_z,
                   g.b_x,        g.b_y,           g.b_z,        g.c_x,        g.c_y,
                   g.c_z,        g.incident_x,    g.incident_y, g.incident_z, g.cos_rot_H,
                   g.sin_rot_H,  g.cos_rot_V,     g.sin_rot_V,  g.a_star,     g.b_star,
                   g.c_star,     g.rec_const_ave, g.a_star_x,   g.a_star_y,   g.a_star_z,
                   g.b_star_x,   g.b_star_y,      g.b_star_z,   g.c_star_x,   g.c_star_y,
                   g.c_star_z})) {
    return Refusal{"The cell geometry is not finite", Refusal_Cause::cell};
  }
  return {};
}

// Reading the full excited set is enough, since the allowed and extinct spots are copies of its
// rows. An empty set passes.
std::optional<Refusal> spots_refusal(const Diffraction_Result& result) {
  for (const Spot& spot : result.diff_spot_all) {
    if (!all_finite({spot.x, spot.y, spot.weight})) {
      return Refusal{"The spot positions are not finite", Refusal_Cause::camera};
    }
  }
  return {};
}

}  // namespace orlenta
