// Electron scattering factors of neutral atoms as five Gaussians, in nm.
#pragma once

#include <array>
#include <optional>

namespace orlenta {

// The elastic electron scattering factor of a neutral atom as five Gaussians (International
// Tables C, table 4.3.2.2, as gemmi holds them), converted to nm: f(s) = sum a_i exp(-b_i s^2)
// with s = sin(theta) / lambda in nm^-1, a in nm, b in nm^2.
struct Electron_Form_Factor {
  std::array<double, 5> a{};  // nm
  std::array<double, 5> b{};  // nm^2

  double operator()(double s_squared) const;  // s^2 in nm^-2; f in nm
};

// Nothing for an atomic number the table does not hold (beyond 98).
std::optional<Electron_Form_Factor> electron_form_factor(int atomic_number);

}  // namespace orlenta
