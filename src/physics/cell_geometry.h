// The geometry of one pass: the cell and beam in the crystal frame, scaled by the wavelength.
#pragma once

#include "crystal/cell_frame.h"
#include "physics/pattern_request.h"

namespace orlenta {

// The cell in the crystal frame (x along a, y in the a-b plane on the side of b, z completing
// a right-handed frame with c_z >= 0), the beam turns and the reciprocal vectors scaled by the
// wavelength.
struct Cell_Geometry {
  double wavelength = 0.0;   // relativistic electron wavelength, nm
  double cell_volume = 0.0;  // nm^3

  // Direct vectors, nm.
  double a_x = 0.0, a_y = 0.0, a_z = 0.0;
  double b_x = 0.0, b_y = 0.0, b_z = 0.0;
  double c_x = 0.0, c_y = 0.0, c_z = 0.0;

  // Beam direction h a + k b + l c in the crystal frame, nm.
  double incident_x = 0.0, incident_y = 0.0, incident_z = 0.0;

  // Horizontal turn about z, then vertical tilt, bringing the beam onto +z.
  double cos_rot_H = 1.0, sin_rot_H = 0.0;
  double cos_rot_V = 1.0, sin_rot_V = 0.0;

  // Scaled reciprocal lengths and vectors (dimensionless: lambda times 1/nm).
  double a_star = 0.0, b_star = 0.0, c_star = 0.0;
  double rec_const_ave = 0.0;
  double a_star_x = 0.0, a_star_y = 0.0, a_star_z = 0.0;
  double b_star_x = 0.0, b_star_y = 0.0, b_star_z = 0.0;
  double c_star_x = 0.0, c_star_y = 0.0, c_star_z = 0.0;
};

// The geometry of the cell, beam direction and voltage (kV). Components of b, c and of the
// reciprocal vectors below wavelength / 1000 are snapped to exactly 0. No check is made: angles
// that admit no cell give a c_z and a volume that are not-a-number or 0.
Cell_Geometry make_cell_geometry(const Unit_Cell& cell, const Beam_Direction& zone,
                                 double voltage_kv);

// The snapped direct vectors of a geometry.
Cell_Frame frame_of(const Cell_Geometry& geometry);

}  // namespace orlenta
