// Lattice system and lattice named on the command line by code, letter or name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/number.h"
#include "crystal/crystal_catalogue.h"

namespace orlenta {

// A lattice named on the command line: its code, and whether it was named as the
// rhombohedral cell (letter R), which only the trigonal system has.
struct Lattice_Choice {
  Whole code = lattice_code::primitive;
  bool rhombohedral = false;
};

// A lattice-system code of the catalogue from its code or its name in any case ("cubic",
// "Tetragonal" for the square system); nothing for any other text.
std::optional<Whole> parse_system(std::string_view text);

// A lattice code of the catalogue from its code (1..6, 8), its button's letter (P, I, A, B, C, F,
// R, H) or its name in any case, with a hyphen, underscore or space between words ("face
// centered", "hexagonal-setting").
std::optional<Lattice_Choice> parse_lattice(std::string_view text);

// The lattice codes that the catalogue has a lattice system offer, the first of them its default.
std::vector<Whole> offered_lattices(Whole system_no);

// What parse_system and parse_lattice take, for messages: "1..7, or triclinic, ..., cubic" and
// "1..6, 8, a letter P, I, A, B, C, F, R, H, or a lattice name".
std::string system_choices_text();
std::string lattice_choices_text();

// The offered lattices as letters with names, e.g. "R (Primitive), H (Hexagonal-Setting)".
std::string offered_lattices_text(Whole system_no);

}  // namespace orlenta
