// Catalogue of lattice systems and lattices: codes, names, rules of the constants, limits.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "base/number.h"

namespace orlenta {

// The one catalogue of the crystal rules: the lattice systems and lattices with their codes,
// names and letters, the constants each system leaves free, fixes or ties, and the limits of
// the typed values. Windows, acceptance, computation and tools all read it.

namespace system_code {
inline constexpr Whole triclinic = 1;
inline constexpr Whole monoclinic = 2;
inline constexpr Whole orthorhombic = 3;
inline constexpr Whole square = 4;  // tetragonal
inline constexpr Whole trigonal = 5;
inline constexpr Whole hexagonal = 6;
inline constexpr Whole cubic = 7;
}  // namespace system_code

namespace lattice_code {
inline constexpr Whole primitive = 1;  // for the trigonal system: the rhombohedral cell
inline constexpr Whole body_centred = 2;
inline constexpr Whole a_face_centred = 3;
inline constexpr Whole b_face_centred = 4;
inline constexpr Whole c_face_centred = 5;
inline constexpr Whole face_centred = 6;
inline constexpr Whole hexagonal_setting = 8;  // trigonal R on hexagonal axes; no lattice has 7
}  // namespace lattice_code

// The six lattice constants, in the order they are read: lengths in nm, angles in degrees.
enum class Cell_Constant { a, b, c, alpha, beta, gamma };
inline constexpr int cell_constant_count = 6;

constexpr bool is_angle(Cell_Constant constant) {
  return constant == Cell_Constant::alpha || constant == Cell_Constant::beta ||
         constant == Cell_Constant::gamma;
}

// The name of a constant as the state and the messages spell it: "a" .. "gamma".
std::string_view constant_name(Cell_Constant constant);

// What a lattice system does with one constant: the user types it, it is fixed to a whole
// number of degrees, or it is a copy of another constant.
struct Constant_Rule {
  enum class Kind { free, fixed, tied };
  Kind kind = Kind::free;
  Whole fixed_degrees = 0;                  // fixed
  Cell_Constant source = Cell_Constant::a;  // tied
};

// The rules of a lattice system for all six constants, indexed by Cell_Constant.
struct Cell_Rules {
  std::array<Constant_Rule, cell_constant_count> rules;
  // The order acceptance reads and sets them: the lengths, then the free angles, then the rest.
  std::array<Cell_Constant, cell_constant_count> order;
  bool rhombohedral = false;  // the one free angle must besides differ from right_angle_degrees
};

struct Lattice_Info {
  Whole code;
  std::string_view name;  // the name shown in the output header, e.g. "Face Centered"
  char letter;            // P, I, A, B, C, F; H for the hexagonal setting
};

// One of the eight buttons of the stage-2 choice. Buttons 1..6 carry the lattices 1..6 under
// their names; the trigonal system has two of its own: its primitive (rhombohedral) cell, with
// the letter R, and the hexagonal setting.
struct Lattice_Button {
  int number;             // 1..8
  std::string_view text;  // the button's text
  Whole code;             // the lattice code it selects
  char letter;            // the letter that names it on the command line
};
inline constexpr int lattice_button_count = 8;
inline constexpr char rhombohedral_letter = 'R';

// A lattice a system offers in its stage-2 choice: the code, and which of the eight lattice
// buttons carries it (1..8; the trigonal rhombohedral cell has its own button 7 with code 1).
struct Offered_Lattice {
  Whole code;
  int button;
};

struct System_Info {
  Whole code;
  std::string_view name;                      // "Triclinic" .. "Cubic"
  std::span<const Offered_Lattice> lattices;  // in placing order, the first the default
};

std::span<const System_Info> lattice_systems();
std::span<const Lattice_Info> lattices();
std::span<const Lattice_Button> lattice_buttons();  // in the order of their numbers

// The button with the number 1..8.
const Lattice_Button& lattice_button(int number);

std::optional<System_Info> find_system(Whole system_no);
std::optional<Lattice_Info> find_lattice(Whole bravais);

// The rules for a system and lattice; the trigonal system depends on its setting (code 1: the
// rhombohedral cell; 8: hexagonal axes). Nothing for a system code with no row, or for the
// trigonal system with a lattice code that is neither.
std::optional<Cell_Rules> cell_rules(Whole system_no, Whole bravais);

// Whether the cell of a system and lattice lies on hexagonal axes (a = b, gamma = 120 degrees),
// where four-index (Miller-Bravais) notation applies: the hexagonal system and the trigonal
// system in its hexagonal setting.
bool has_hexagonal_axes(Whole system_no, Whole bravais);

// Limits of the typed values.
inline constexpr Whole max_order = 10;  // highest diffraction order
inline constexpr Whole min_order = 1;
inline constexpr Whole max_deviation_percent = 100;  // allowable deviation, % of rec_const_ave
inline constexpr Whole min_deviation_percent = 0;
inline constexpr Whole min_angle_degrees = 0;  // angles lie strictly inside (0, 180)
inline constexpr Whole max_angle_degrees = 180;
// The angles the systems fix to a right angle; the one free angle of the rhombohedral cell must
// differ from it, for at 90 degrees the cell is cubic.
inline constexpr Whole right_angle_degrees = 90;

}  // namespace orlenta
