/*
 * Looks up an element's five Gaussians in gemmi's table and converts them to nm once, so that
 * evaluating the factor is a plain sum.
 */
#include "structure/electron_scattering.h"

#include <gemmi/c4322.hpp>

#include <cmath>

#include "base/units.h"

namespace orlenta {

// At s = 0 every exponential is 1 and f is the sum of the a_i.
double Electron_Form_Factor::operator()(double s_squared) const {
  double f = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    f += a[i] * std::exp(-b[i] * s_squared);
  }
  return f;
}

std::optional<Electron_Form_Factor> electron_form_factor(int atomic_number) {
  using Table = gemmi::C4322<double>;
  // The table has no row for the unknown element X (0).
  if (atomic_number < 1 || atomic_number > static_cast<int>(gemmi::El::Cf)) {
    return std::nullopt;
  }
  const auto element = static_cast<gemmi::El>(atomic_number);
  if (!Table::has(element)) {
    return std::nullopt;
  }
  const Table::Coef& coef = Table::get(element);
  Electron_Form_Factor factor;
  for (int i = 0; i < 5; ++i) {
    // b s^2 must keep its value: 20 angstrom^2 at 0.5 per angstrom and 0.2 nm^2 at 5 per nm both
    // give 5.
    factor.a[static_cast<std::size_t>(i)] = coef.a(i) / angstrom_per_nm;
    factor.b[static_cast<std::size_t>(i)] = coef.b(i) / (angstrom_per_nm * angstrom_per_nm);
  }
  return factor;
}

}  // namespace orlenta
