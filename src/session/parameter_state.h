// The input form's record: every parameter of a run and the values typed last.
#pragma once

#include <optional>
#include <string>

#include "base/number.h"
#include "crystal/crystal_catalogue.h"
#include "crystal/unit_cell.h"

namespace orlenta {

// The one record of all parameters of a run of the program. The windows' handlers and the
// computation read and write its fields directly; nothing is reset between passes.
struct Parameter_State {
  // Crystal: lattice constants in nm, angles in degrees (alpha between b and c,
  // beta between c and a, gamma between a and b).
  Number a = Number::whole(1);
  Number b = Number::whole(1);
  Number c = Number::whole(1);
  Number alpha = Number::whole(60);
  Number beta = Number::whole(70);
  Number gamma = Number::whole(80);

  // Incident beam direction [h k l]: the direct-lattice direction h a + k b + l c.
  Whole incident_h = 1;
  Whole incident_k = 1;
  Whole incident_l = 1;
  Number accvolt = Number::whole(100);  // acceleration voltage, kV
  Number cameraC = Number::whole(1);    // camera constant (camera length), m
  // Allowable deviation from the zero plane, relative to rec_const_ave: a percentage as
  // typed, replaced by the fraction (divided by 100) at the start of every computation.
  Number spotD = Number::whole(10);
  Whole hkl_order = 5;  // the grid runs over -n..n in each Miller index

  // Codes and the names shown in the output window.
  Whole System_No = system_code::triclinic;
  std::string Crystal_System{find_system(system_code::triclinic)->name};
  Whole bravais = lattice_code::primitive;
  std::string Bravais_Lattice{find_lattice(lattice_code::primitive)->name};

  // Display switches, 1 on, 0 off.
  Whole midx = 1;     // Miller-index labels
  Whole gl = 1;       // grid lines
  Whole extinct = 1;  // extinct spots in grey
  // Four-index (Miller-Bravais) notation of labels, beam direction and readout; used only for
  // a cell on hexagonal axes (see has_hexagonal_axes).
  Whole fidx = 0;
  Whole kikuchi = 0;  // Kikuchi line pairs of the low-index reflections
  Whole rings = 0;    // the crystal's polycrystalline rings in place of the zone's spots

  // The crystal turned off the zone, degrees: about the pattern's x axis, then its y axis.
  double tilt_x_deg = 0.0;
  double tilt_y_deg = 0.0;

  Whole RetryFlag = 1;  // 1: run another pass; 0: end the program

  // The values typed last, which pre-fill the entries of the next form.
  std::optional<Number> a_last;
  std::optional<Number> b_last;
  std::optional<Number> c_last;
  std::optional<Number> alpha_last;
  std::optional<Number> beta_last;
  std::optional<Number> gamma_last;
  Whole incident_h_last = 1;
  Whole incident_k_last = 1;
  Whole incident_l_last = 1;
  Number accvolt_last = Number::whole(100);
  Number cameraC_last = Number::whole(1);
  Number spotD_last = Number::whole(10);  // always a percentage
  Whole hkl_order_last = 5;
};

// The cell the state holds.
inline Unit_Cell cell_of(const Parameter_State& state) {
  return {state.a.value(),     state.b.value(),    state.c.value(),
          state.alpha.value(), state.beta.value(), state.gamma.value()};
}

}  // namespace orlenta
