#include "physics/cell_geometry.h"

#include <cmath>

#include "base/units.h"
#include "crystal/cell_admission.h"
#include "crystal/cell_frame.h"
#include "crystal/snap_component.h"
#include "physics/electron_wavelength.h"

namespace orlenta {

Cell_Geometry make_cell_geometry(const Unit_Cell& cell, const Beam_Direction& zone,
                                 double voltage_kv) {
  Cell_Geometry g;
  g.wavelength = electron_wavelength(voltage_kv);
  const double lambda = g.wavelength;
  // Below a thousandth of the wavelength a component is rounding noise.
  const double epsilon = lambda / snapping_fraction;
  const auto snap = [epsilon](double component) { return snap_component(component, epsilon); };

  const double a = cell.a;
  const double b = cell.b;
  const double c = cell.c;
  const double sin_alpha = std::sin(radians(cell.alpha));
  const double sin_beta = std::sin(radians(cell.beta));
  const double sin_gamma = std::sin(radians(cell.gamma));

  // The same root argument by which the acceptance admits the angles, to the last bit.
  g.cell_volume =
      a * b * c * std::sqrt(cell_volume_root_argument(cell.alpha, cell.beta, cell.gamma));
  const double volume = g.cell_volume;

  const Cell_Frame frame = cell_frame(cell, epsilon);
  g.a_x = frame.a.x;
  g.a_y = frame.a.y;
  g.a_z = frame.a.z;
  g.b_x = frame.b.x;
  g.b_y = frame.b.y;
  g.b_z = frame.b.z;
  g.c_x = frame.c.x;
  g.c_y = frame.c.y;
  g.c_z = frame.c.z;

  const auto h = static_cast<double>(zone.h);
  const auto k = static_cast<double>(zone.k);
  const auto l = static_cast<double>(zone.l);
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

Cell_Frame frame_of(const Cell_Geometry& g) {
  return {{g.a_x, g.a_y, g.a_z}, {g.b_x, g.b_y, g.b_z}, {g.c_x, g.c_y, g.c_z}};
}

}  // namespace orlenta
