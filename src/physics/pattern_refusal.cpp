#include "physics/pattern_refusal.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "control/cell_admission.h"
#include "physics/snap_component.h"
#include "control/crystal_catalogue.h"
#include "control/units.h"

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

Status check_state(const Parameter_State& state) {
  const double a = state.a.value();
  const double b = state.b.value();
  const double c = state.c.value();
  const double alpha = state.alpha.value();
  const double beta = state.beta.value();
  const double gamma = state.gamma.value();
  const double accvolt = state.accvolt.value();
  const double camera = state.cameraC.value();
  const double deviation = state.spotD.value();

  if (!all_finite({a, b, c})) {
    return failure("Lattice constants must be finite numbers");
  }
  if (!(a > 0 && b > 0 && c > 0)) {
    return failure("Lattice constants must be positive");
  }
  if (!all_finite({alpha, beta, gamma})) {
    return failure("Angles must be finite numbers");
  }
  for (const double angle : {alpha, beta, gamma}) {
    if (!(angle > min_angle_degrees && angle < max_angle_degrees)) {
      return failure("Angles must lie strictly between " + std::to_string(min_angle_degrees) +
                     " and " + std::to_string(max_angle_degrees) + " degrees");
    }
  }
  if (!angles_admit_cell(alpha, beta, gamma)) {
    return failure("The angles admit no cell");
  }
  if (state.incident_h == 0 && state.incident_k == 0 && state.incident_l == 0) {
    return failure("The beam direction 0 0 0 has no direction");
  }
  if (!std::isfinite(accvolt)) {
    return failure("Acceleration voltage must be a finite number");
  }
  if (!(accvolt > 0)) {
    return failure("Acceleration voltage must be positive");
  }
  if (!std::isfinite(camera)) {
    return failure("Camera constant must be a finite number");
  }
  if (!(camera > 0)) {
    return failure("Camera constant must be positive");
  }
  if (!std::isfinite(deviation)) {
    return failure("Allowable deviation must be a finite number");
  }
  if (!(deviation >= min_deviation_percent / percent_per_fraction &&
        deviation <= max_deviation_percent / percent_per_fraction)) {
    return failure("Allowable deviation must lie between " + std::to_string(min_deviation_percent) +
                   " and " + std::to_string(max_deviation_percent) + " %");
  }
  if (state.hkl_order < min_order || state.hkl_order > max_order) {
    return failure("Diffraction order " + std::to_string(state.hkl_order) + " is outside " +
                   std::to_string(min_order) + " to " + std::to_string(max_order));
  }
  return {};
}

std::optional<Refusal> geometry_refusal(const Cell_Geometry& g) {
  if (!(g.wavelength > 0) || !std::isfinite(g.wavelength)) {
    return Refusal{"The wavelength at this voltage is not a positive number",
                   Refusal_Cause::voltage};
  }
  // A vector snapped into the plane of the others (a length below a thousandth of the
  // wavelength) leaves the reciprocal lattice and the turns without a direction.
  if (g.b_y == 0 || g.c_z == 0) {
    const double longest_edge =
        std::max({std::fabs(g.a_x), std::hypot(g.b_x, g.b_y), std::hypot(g.c_x, g.c_y, g.c_z)});
    if (!(longest_edge >= g.wavelength / snapping_fraction)) {
      return Refusal{
          "The wavelength at this voltage is more than a thousand times the longest "
          "cell edge",
          Refusal_Cause::voltage};
    }
    return Refusal{"A cell edge is shorter than a thousandth of the wavelength",
                   Refusal_Cause::cell};
  }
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

std::optional<Refusal> spots_refusal(const Diffraction_Result& result) {
  for (const Spot& spot : result.diff_spot_all) {
    if (!all_finite({spot.x, spot.y, spot.weight})) {
      return Refusal{"The spot positions are not finite", Refusal_Cause::camera};
    }
  }
  return {};
}

}  // namespace orlenta
