#include "crystal/cell_admission.h"

#include <cmath>

#include "base/units.h"

namespace orlenta {

double cell_volume_root_argument(double alpha_deg, double beta_deg, double gamma_deg) {
  const double alpha = radians(alpha_deg);
  const double beta = radians(beta_deg);
  const double gamma = radians(gamma_deg);
  const double cos_alpha = std::cos(alpha);
  const double cos_beta = std::cos(beta);
  const double cos_gamma = std::cos(gamma);
  const double sin_gamma = std::sin(gamma);
  return sin_gamma * sin_gamma - cos_beta * cos_beta - cos_alpha * cos_alpha +
         2 * cos_alpha * cos_beta * cos_gamma;
}

bool angles_admit_cell(double alpha_deg, double beta_deg, double gamma_deg) {
  // The terms are of order 1 and cancel for a flat cell, leaving a few ulp (about 1e-15) of
  // noise; a real cell this close to flat (V / abc below 3e-7) has no meaningful pattern.
  constexpr double flat_cell_limit = 1e-13;
  return cell_volume_root_argument(alpha_deg, beta_deg, gamma_deg) > flat_cell_limit;
}

}  // namespace orlenta
