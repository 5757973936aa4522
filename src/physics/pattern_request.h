// The plain crystal-and-beam values one pattern is computed from, in physical units.
#pragma once

#include "base/number.h"
#include "crystal/crystal_catalogue.h"
#include "crystal/unit_cell.h"

namespace orlenta {

// An incident beam direction [h k l]: the direct-lattice direction h a + k b + l c.
struct Beam_Direction {
  Whole h = 1;
  Whole k = 1;
  Whole l = 1;
  friend bool operator==(const Beam_Direction&, const Beam_Direction&) = default;
};

// The crystal turned off the zone: right-handedly about the pattern's x axis by x_deg, then
// about its y axis by y_deg (degrees).
struct Crystal_Tilt {
  double x_deg = 0.0;
  double y_deg = 0.0;
  friend bool operator==(const Crystal_Tilt&, const Crystal_Tilt&) = default;
};

// The largest |x_deg| and |y_deg| taken: a crystal near its zone, seen through a flat zero plane.
inline constexpr double largest_crystal_tilt_deg = 45.0;

// Everything one pattern depends on. The defaults are those of a first pass.
struct Pattern_Request {
  Unit_Cell cell{1, 1, 1, 60, 70, 80};
  Whole system = system_code::triclinic;    // a system_code
  Whole lattice = lattice_code::primitive;  // a lattice_code, the centring of the split
  double voltage_kv = 100;                  // acceleration voltage
  double camera_length_m = 1;               // camera constant (camera length)
  Beam_Direction zone;
  double deviation = 0.1;  // allowable deviation from the zero plane, a fraction of rec_const_ave
  Whole order = 5;         // the grid runs over -order..order in each Miller index
  Crystal_Tilt tilt;       // none: the zone on the beam
  friend bool operator==(const Pattern_Request&, const Pattern_Request&) = default;
};

}  // namespace orlenta
