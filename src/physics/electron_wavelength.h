// Relativistic electron wavelength (nm) and mass ratio for a voltage in kV.
#pragma once

namespace orlenta {

// Relativistic electron wavelength in nm for an acceleration voltage in kV:
// 1.22643 / sqrt((1 + 9784.75 accvolt / 10^7) accvolt 1000), the second factor being the
// voltage in volts and the first the relativistic correction 1 + e V / (2 m c^2). Finite and
// positive for every finite positive voltage: the product never overflows into a zero wavelength.
double electron_wavelength(double accvolt);

// The relativistic mass ratio gamma = 1 + e V / (m c^2) for a voltage in kV, with the rest
// energy the wavelength's correction implies.
double relativistic_gamma(double accvolt);

}  // namespace orlenta
