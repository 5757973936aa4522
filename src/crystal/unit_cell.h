// The six lattice constants of a crystal.
#pragma once

namespace orlenta {

// The six lattice constants of a crystal: lengths in nm, angles in degrees (alpha between b
// and c, beta between c and a, gamma between a and b).
struct Unit_Cell {
  double a = 1.0;
  double b = 1.0;
  double c = 1.0;
  double alpha = 90.0;
  double beta = 90.0;
  double gamma = 90.0;
  friend bool operator==(const Unit_Cell&, const Unit_Cell&) = default;
};

}  // namespace orlenta
