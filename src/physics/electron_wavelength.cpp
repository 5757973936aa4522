#include "physics/electron_wavelength.h"

#include <cmath>

namespace orlenta {

double electron_wavelength(double accvolt) {
  return 1.22643 / std::sqrt((1 + 9784.75 * accvolt / 10000000) * accvolt * 1000);
}

}  // namespace orlenta
