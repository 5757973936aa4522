// The element of an atom site read from its label or type symbol, as crystallographers read it.
#pragma once

#include <optional>
#include <string_view>

namespace orlenta {

// The atomic number of the element a label names: "Fe1a" iron, "Ow1", "OH1" and "Wat" (water)
// oxygen, "Hw1" hydrogen, "CL2" chlorine, "D1" hydrogen. The letters before the first digit or
// sign name it: two when they form an element and the second is lower case (or the whole label
// upper case), else the first alone. Nothing for a label that names no element ("M1", "X").
std::optional<int> element_from_label(std::string_view label);

}  // namespace orlenta
