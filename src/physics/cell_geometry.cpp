#include "physics/cell_geometry.h"

#include <cmath>

#include "control/cell_admission.h"
#include "control/units.h"
#include "physics/electron_wavelength.h"
#include "physics/snap_component.h"

namespace orlenta {

Cell_Geometry make_cell_geometry(const Parameter_State& state) {
  return make_cell_geometry(cell_of(state), {state.incident_h, state.incident_k, state.incident_l},
                            state.accvolt.value());
}

Cell_Geometry make_cell_geometry(const Unit_Cell& cell, const std::array<Whole, 3>& beam,
                                 double accvolt) {
  Cell_Geometry g;
  g.wavelength = electron_wavelength(accvolt);
  const double lambda = g.wavelength;
  // Below a thousandth of the wavelength a component is rounding noise.
  const double epsilon = lambda / snapping_fraction;
  const auto snap = [epsilon](double component) { return snap_component(component, epsilon); };

  const double a = cell.a;
  const double b = cell.b;
  const double c = cell.c;
  const double alpha = radians(cell.alpha);
  const double beta = radians(cell.beta);
  const double gamma = radians(cell.gamma);
  const double sin_alpha = std::sin(alpha);
  const double cos_alpha = std::cos(alpha);
  const double sin_beta = std::sin(beta);
  const double cos_beta = std::cos(beta);
  const double sin_gamma = std::sin(gamma);
  const double cos_gamma = std::cos(gamma);

  // The same root argument by which the acceptance admits the angles, to the last bit.
  g.cell_volume =
      a * b * c * std::sqrt(cell_volume_root_argument(cell.alpha, cell.beta, cell.gamma));
  const double volume = g.cell_volume;

  g.a_x = a;
  g.a_y = 0;
  g.a_z = 0;
  g.b_x = snap(b * cos_gamma);
  g.b_y = snap(b * sin_gamma);
  g.b_z = 0;
  g.c_x = snap(c * cos_beta);
  g.c_y = snap(c * (cos_alpha - cos_beta * cos_gamma) / sin_gamma);
  g.c_z = snap(std::sqrt(c * c - g.c_x * g.c_x - g.c_y * g.c_y));

  const auto h = static_cast<double>(beam[0]);
  const auto k = static_cast<double>(beam[1]);
  const auto l = static_cast<double>(beam[2]);
  g.incident_x = h * g.a_x + k * g.b_x + l * g.c_x;
  g.incident_y = h * g.a_y + k * g.b_y + l * g.c_y;
  g.incident_z = h * g.a_z + k * g.b_z + l * g.c_z;

  // The horizontal turn about z brings the beam into the x-z plane, the vertical tilt about y
  // then onto +z; a beam already along z needs no horizontal turn.
  const double rho_squared = g.incident_x * g.incident_x + g.incident_y * g.incident_y;
  if (rho_squared == 0) {
    g.cos_rot_H = 1;
    g.sin_rot_H = 0;
  } else {
    g.cos_rot_H = g.incident_x / std::sqrt(rho_squared);
    g.sin_rot_H = g.incident_y / std::sqrt(rho_squared);
  }
  g.cos_rot_V = g.incident_z / std::sqrt(rho_squared + g.incident_z * g.incident_z);
  g.sin_rot_V = std::sqrt(rho_squared) / std::sqrt(rho_squared + g.incident_z * g.incident_z);

  g.a_star = lambda * b * c * sin_alpha / volume;
  g.b_star = lambda * c * a * sin_beta / volume;
  g.c_star = lambda * a * b * sin_gamma / volume;
  g.rec_const_ave = (g.a_star + g.b_star + g.c_star) / 3;

  // a* = (b x c) lambda / V, b* = (c x a) lambda / V, c* = (a x b) lambda / V, each component
  // snapped with the same epsilon as the direct ones.
  const auto reciprocal = [&](double first, double second) {
    return snap((first - second) * lambda / volume);
  };
  g.a_star_x = reciprocal(g.b_y * g.c_z, g.c_y * g.b_z);
  g.a_star_y = reciprocal(g.b_z * g.c_x, g.c_z * g.b_x);
  g.a_star_z = reciprocal(g.b_x * g.c_y, g.c_x * g.b_y);
  g.b_star_x = reciprocal(g.c_y * g.a_z, g.a_y * g.c_z);
  g.b_star_y = reciprocal(g.c_z * g.a_x, g.a_z * g.c_x);
  g.b_star_z = reciprocal(g.c_x * g.a_y, g.a_x * g.c_y);
  g.c_star_x = reciprocal(g.a_y * g.b_z, g.b_y * g.a_z);
  g.c_star_y = reciprocal(g.a_z * g.b_x, g.b_z * g.a_x);
  g.c_star_z = reciprocal(g.a_x * g.b_y, g.b_x * g.a_y);
  return g;
}

}  // namespace orlenta
