#include "physics/electron_wavelength.h"

#include <cmath>

namespace orlenta {

double electron_wavelength(double accvolt) {
  const double correction = 1 + 9784.75 * accvolt / 10000000;
  const double volts = accvolt * 1000;
  const double product = correction * volts;
  if (std::isfinite(product)) {
    return 1.22643 / std::sqrt(product);
  }
  // Past about 1e152 kV the product overflows. Taken as accvolt^2 1000 (1 / accvolt + 9784.75
  // / 10^7), its root is accvolt times a number near 1, finite up to the largest double.
  return 1.22643 / (accvolt * std::sqrt(1000 * (1 / accvolt + 9784.75 / 10000000)));
}

}  // namespace orlenta
