// Numbers as a CIF writes them, with the digits and the standard uncertainty they carry.
#pragma once

#include <optional>
#include <string_view>

namespace orlenta {

// "5.6402(3)": value 5.6402, 4 decimals, su 0.0003. The decimals count the places after the
// point less the exponent ("1.5e-2" has 3), never fewer than 0; su is 0 when none is given.
struct Cif_Number {
  double value = 0.0;
  int decimals = 0;
  double su = 0.0;
};

// The number of a CIF value, or nothing for a value that is no number ("?", ".", "4.x").
std::optional<Cif_Number> parse_cif_number(std::string_view text);

// A length in angstroms as nm, rounded to one place more than the file gives, so that "6.8"
// reads 0.68 and not the binary neighbour of 6.8 divided by ten.
double angstrom_to_nm(const Cif_Number& length);

}  // namespace orlenta
