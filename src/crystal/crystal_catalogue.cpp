/*
 * Keeps the crystal rules in constant tables and answers lookups by code from them. A system row
 * points to its array of offered lattices, and each offer names a button by its number, which
 * leads to a row of the button table. Two checks run during compilation compare these tables, so
 * an edit that makes them disagree does not build. The rule sets say which constants are typed,
 * fixed or tied, and cell_rules picks one by system and, for the trigonal system, by lattice.
 * Nothing here changes at run time, so calls need no order.
 */
#include "crystal/crystal_catalogue.h"

#include <algorithm>
#include <cstddef>

namespace orlenta {
namespace {

using enum Cell_Constant;

// Rows are found by code, not by position: the hexagonal setting has code 8 but sits at index 6.
constexpr std::array<Lattice_Info, 7> lattice_table{{
    {lattice_code::primitive, "Primitive", 'P'},
    {lattice_code::body_centred, "Body Centered", 'I'},
    {lattice_code::a_face_centred, "A-Face Centered", 'A'},
    {lattice_code::b_face_centred, "B-Face Centered", 'B'},
    {lattice_code::c_face_centred, "C-Face Centered", 'C'},
    {lattice_code::face_centred, "Face Centered", 'F'},
    {lattice_code::hexagonal_setting, "Hexagonal-Setting", 'H'},
}};

// Rows must stay in the order of their numbers, because lattice_button and the check below index
// them by number - 1. Buttons 1 and 7 both select the primitive code, so a code alone does not
// tell which button was pressed.
constexpr std::array<Lattice_Button, lattice_button_count> button_table{{
    {1, "Primitive", lattice_code::primitive, 'P'},
    {2, "Body Centered", lattice_code::body_centred, 'I'},
    {3, "A-Face Centered", lattice_code::a_face_centred, 'A'},
    {4, "B-Face Centered", lattice_code::b_face_centred, 'B'},
    {5, "C-Face Centered", lattice_code::c_face_centred, 'C'},
    {6, "Face Centered", lattice_code::face_centred, 'F'},
    {7, "Rhombohedral Setting (Primitive)", lattice_code::primitive, rhombohedral_letter},
    {8, "Hexagonal Setting", lattice_code::hexagonal_setting, 'H'},
}};

// Must follow the order of Cell_Constant, whose values index it: beta has the value 4 and finds
// the fifth name.
constexpr std::array<std::string_view, cell_constant_count> constant_names{
    "a", "b", "c", "alpha", "beta", "gamma"};

constexpr std::array<Offered_Lattice, 1> primitive_only{{{lattice_code::primitive, 1}}};
constexpr std::array<Offered_Lattice, 2> monoclinic_lattices{{
    {lattice_code::primitive, 1},
    {lattice_code::c_face_centred, 5},
}};
constexpr std::array<Offered_Lattice, 6> orthorhombic_lattices{{
    {lattice_code::primitive, 1},
    {lattice_code::body_centred, 2},
    {lattice_code::a_face_centred, 3},
    {lattice_code::b_face_centred, 4},
    {lattice_code::c_face_centred, 5},
    {lattice_code::face_centred, 6},
}};
constexpr std::array<Offered_Lattice, 2> square_lattices{{
    {lattice_code::primitive, 1},
    {lattice_code::body_centred, 2},
}};
constexpr std::array<Offered_Lattice, 2> trigonal_lattices{{
    {lattice_code::primitive, 7},
    {lattice_code::hexagonal_setting, 8},
}};
// Placing order, not code order: face centred comes before body centred here.
constexpr std::array<Offered_Lattice, 3> cubic_lattices{{
    {lattice_code::primitive, 1},
    {lattice_code::face_centred, 6},
    {lattice_code::body_centred, 2},
}};

// The spans refer to the arrays above, which last for the whole program, so copies of a row stay
// valid.
constexpr std::array<System_Info, 7> system_table{{
    {system_code::triclinic, "Triclinic", primitive_only},
    {system_code::monoclinic, "Monoclinic", monoclinic_lattices},
    {system_code::orthorhombic, "Orthorhombic", orthorhombic_lattices},
    {system_code::square, "Square", square_lattices},
    {system_code::trigonal, "Trigonal", trigonal_lattices},
    {system_code::hexagonal, "Hexagonal", primitive_only},
    {system_code::cubic, "Cubic", cubic_lattices},
}};

// Every offered lattice is the one its button selects.
consteval bool buttons_carry_their_lattices() {
  for (const System_Info& system : system_table) {
    for (const Offered_Lattice& offered : system.lattices) {
      // For the trigonal offer of the primitive lattice on button 7, index 6 holds the
      // rhombohedral row, whose code is also primitive. A button number outside 1..8 would index
      // outside the array, which also stops the compilation.
      if (button_table[static_cast<std::size_t>(offered.button - 1)].code != offered.code) {
        return false;
      }
    }
  }
  return true;
}
static_assert(buttons_carry_their_lattices());

// A button has the letter of the lattice it carries; only the rhombohedral one has its own.
consteval bool buttons_have_their_lattices_letters() {
  for (const Lattice_Button& button : button_table) {
    for (const Lattice_Info& lattice : lattice_table) {
      // Button 7 carries the primitive code, whose lattice letter is P, so without the exemption
      // its R would fail the check.
      if (lattice.code == button.code && button.letter != rhombohedral_letter &&
          button.letter != lattice.letter) {
        return false;
      }
    }
  }
  return true;
}
static_assert(buttons_have_their_lattices_letters());

constexpr Whole hexagonal_angle = 120;  // degrees, gamma between a and b of the hexagonal cell

// The default rule has the kind free.
constexpr Constant_Rule typed{};
constexpr Constant_Rule fixed(Whole degrees) {
  // The source only fills the field; it has meaning for the kind tied alone.
  return {Constant_Rule::Kind::fixed, degrees, a};
}
constexpr Constant_Rule tied(Cell_Constant source) {
  return {Constant_Rule::Kind::tied, 0, source};
}

// Lengths first, then the typed angle (monoclinic beta) before the fixed ones.
constexpr std::array<Cell_Constant, 6> natural_order{a, b, c, alpha, beta, gamma};
// Beta is the only angle typed in a monoclinic cell, so it moves ahead of alpha, which is fixed.
constexpr std::array<Cell_Constant, 6> beta_first_order{a, b, c, beta, alpha, gamma};

// In each rule set the rules stand in the order a, b, c, alpha, beta, gamma, whatever the reading
// order beside them says.
constexpr Cell_Rules triclinic_rules{{typed, typed, typed, typed, typed, typed}, natural_order};
constexpr Cell_Rules monoclinic_rules{
    {typed, typed, typed, fixed(right_angle_degrees), typed, fixed(right_angle_degrees)},
    beta_first_order};
constexpr Cell_Rules orthorhombic_rules{{typed, typed, typed, fixed(right_angle_degrees),
                                         fixed(right_angle_degrees), fixed(right_angle_degrees)},
                                        natural_order};
constexpr Cell_Rules square_rules{{typed, tied(a), typed, fixed(right_angle_degrees),
                                   fixed(right_angle_degrees), fixed(right_angle_degrees)},
                                  natural_order};
// Two typed values, a and alpha, give all six constants. In the reading order both come before the
// constants tied to them, so a source is set before it is copied. The final true sets the
// rhombohedral flag.
constexpr Cell_Rules rhombohedral_rules{
    {typed, tied(a), tied(a), typed, tied(alpha), tied(alpha)}, natural_order, true};
constexpr Cell_Rules hexagonal_rules{{typed, tied(a), typed, fixed(right_angle_degrees),
                                      fixed(right_angle_degrees), fixed(hexagonal_angle)},
                                     natural_order};
constexpr Cell_Rules cubic_rules{{typed, tied(a), tied(a), fixed(right_angle_degrees),
                                  fixed(right_angle_degrees), fixed(right_angle_degrees)},
                                 natural_order};

}  // namespace

std::string_view constant_name(Cell_Constant constant) {
  return constant_names[static_cast<std::size_t>(constant)];
}

std::span<const Lattice_Button> lattice_buttons() {
  return button_table;
}

const Lattice_Button& lattice_button(int number) {
  // The at call throws std::out_of_range for a number outside 1..8; 0 becomes -1, which the cast
  // turns into a huge index.
  return button_table.at(static_cast<std::size_t>(number - 1));
}

std::span<const System_Info> lattice_systems() {
  return system_table;
}

std::span<const Lattice_Info> lattices() {
  return lattice_table;
}

std::optional<System_Info> find_system(Whole system_no) {
  const auto it = std::ranges::find(system_table, system_no, &System_Info::code);
  if (it == system_table.end()) {
    return std::nullopt;
  }
  return *it;
}

std::optional<Lattice_Info> find_lattice(Whole bravais) {
  const auto it = std::ranges::find(lattice_table, bravais, &Lattice_Info::code);
  if (it == lattice_table.end()) {
    return std::nullopt;
  }
  return *it;
}

// Outside the trigonal system the lattice code is ignored, so a result does not show that the
// system offers that lattice.
std::optional<Cell_Rules> cell_rules(Whole system_no, Whole bravais) {
  switch (system_no) {
    case system_code::triclinic:
      return triclinic_rules;
    case system_code::monoclinic:
      return monoclinic_rules;
    case system_code::orthorhombic:
      return orthorhombic_rules;
    case system_code::square:
      return square_rules;
    case system_code::trigonal:
      if (bravais == lattice_code::primitive) {
        return rhombohedral_rules;
      }
      if (bravais == lattice_code::hexagonal_setting) {
        return hexagonal_rules;
      }
      return std::nullopt;
    case system_code::hexagonal:
      // The same rules serve the hexagonal system and the trigonal hexagonal setting, the two
      // cases has_hexagonal_axes accepts.
      return hexagonal_rules;
    case system_code::cubic:
      return cubic_rules;
    default:
      return std::nullopt;
  }
}

bool has_hexagonal_axes(Whole system_no, Whole bravais) {
  return system_no == system_code::hexagonal ||
         (system_no == system_code::trigonal && bravais == lattice_code::hexagonal_setting);
}

}  // namespace orlenta
