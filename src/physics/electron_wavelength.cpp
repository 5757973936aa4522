#include "physics/electron_wavelength.h"

#include <cmath>

namespace orlenta {

namespace {

// The relativistic correction e V / (2 m c^2) is correction_coefficient V / correction_scale,
// V in kV.
constexpr double correction_coefficient = 9784.75;
constexpr double correction_scale = 10000000;

}  // namespace

double electron_wavelength(double accvolt) {
  const double correction = 1 + correction_coefficient * accvolt / correction_scale;
  const double volts = accvolt * 1000;
  const double product = correction * volts;
  if (std::isfinite(product)) {
    return 1.22643 / std::sqrt(product);
  }
  // Past about 1e152 kV the product overflows. Taken as accvolt^2 1000 (1 / accvolt + 9784.75
  // / 10^7), its root is accvolt times a number near 1, finite up to the largest double.
  return 1.22643 /
         (accvolt * std::sqrt(1000 * (1 / accvolt + correction_coefficient / correction_scale)));
}

double relativistic_gamma(double accvolt) {
  return 1 + 2 * (correction_coefficient * accvolt / correction_scale);
}

}  // namespace orlenta
