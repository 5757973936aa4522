/*
 * Chooses a lattice system, a lattice and six cell constants from a structure's space-group
 * number, centring letter and cell. The two codes are looked up, adjusted for trigonal groups and
 * checked against the catalogue, whose rules the cell must then meet. When a step finds no match,
 * the result is a primitive triclinic lattice with the structure's constants untouched. The caller
 * gets no error and recognises this fallback by as_triclinic.
 */
#include "structure/system_from_structure.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "crystal/crystal_catalogue.h"

namespace orlenta {
namespace {

// The last space-group number of each crystal system, in order.
constexpr int last_triclinic = 2;
constexpr int last_monoclinic = 15;
constexpr int last_orthorhombic = 74;
constexpr int last_tetragonal = 142;
constexpr int last_trigonal = 167;
constexpr int last_hexagonal = 194;
constexpr int last_cubic = 230;

// The bounds are tested in ascending order, so each test needs just an upper limit: 75 is past 74
// but within 142, which gives system_code::square.
std::optional<Whole> system_of_number(int number) {
  if (number < 1 || number > last_cubic) {
    return std::nullopt;
  }
  if (number <= last_triclinic) {
    return system_code::triclinic;
  }
  if (number <= last_monoclinic) {
    return system_code::monoclinic;
  }
  if (number <= last_orthorhombic) {
    return system_code::orthorhombic;
  }
  if (number <= last_tetragonal) {
    return system_code::square;
  }
  if (number <= last_trigonal) {
    return system_code::trigonal;
  }
  if (number <= last_hexagonal) {
    return system_code::hexagonal;
  }
  return system_code::cubic;
}

// Letters are matched in upper case only. Any other character gives no lattice, and the structure
// then opens as triclinic.
std::optional<Whole> lattice_of_centring(char centring) {
  switch (centring) {
    case 'P':
      return lattice_code::primitive;
    case 'I':
      return lattice_code::body_centred;
    case 'A':
      return lattice_code::a_face_centred;
    case 'B':
      return lattice_code::b_face_centred;
    case 'C':
      return lattice_code::c_face_centred;
    case 'F':
      return lattice_code::face_centred;
    case 'R':
      return lattice_code::hexagonal_setting;
    default:
      return std::nullopt;
  }
}

// The order must match Cell_Constant, because in_form() uses the array position as that enum.
std::array<double, 6> constants_of(const Unit_Cell& cell) {
  return {cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma};
}

// The constants in the form of `rules`, or nothing when the cell breaks a fixed or tied rule.
std::optional<std::array<double, 6>> in_form(const std::array<double, 6>& given,
                                             const Cell_Rules& rules) {
  // Constants that are neither fixed nor tied pass through unchanged. The others are compared as
  // given and then snapped, so small rounding in the cell does not survive: a fixed angle of 90
  // given as 89.995 becomes exactly 90.
  std::array<double, 6> form = given;
  for (std::size_t i = 0; i < rules.rules.size(); ++i) {
    const Constant_Rule& rule = rules.rules[i];
    const bool angle = is_angle(static_cast<Cell_Constant>(i));
    if (rule.kind == Constant_Rule::Kind::fixed) {
      const auto fixed = static_cast<double>(rule.fixed_degrees);
      if (std::fabs(given[i] - fixed) > fixed_angle_tolerance_degrees) {
        return std::nullopt;
      }
      form[i] = fixed;
    } else if (rule.kind == Constant_Rule::Kind::tied) {
      const double source = given[static_cast<std::size_t>(rule.source)];
      // Angles are compared in absolute degrees, lengths relative to their source. With a source
      // of 0.4 nm the limit is 0.00004 nm, so 0.40003 is accepted and replaced by 0.4, while
      // 0.4001 is refused.
      const bool agrees = angle ? std::fabs(given[i] - source) <= fixed_angle_tolerance_degrees
                                : std::fabs(given[i] - source) <= tied_length_tolerance * source;
      if (!agrees) {
        return std::nullopt;
      }
      form[i] = source;
    }
  }
  // A rhombohedral cell whose angle is 90 degrees within the tolerance has the shape of a cube, so
  // it is not accepted as rhombohedral.
  if (rules.rhombohedral && std::fabs(form[static_cast<std::size_t>(Cell_Constant::alpha)] -
                                      right_angle_degrees) <= fixed_angle_tolerance_degrees) {
    return std::nullopt;
  }
  return form;
}

// An unknown system offers nothing; the test of `system` must come first because the search
// dereferences it.
bool offers(Whole system_no, Whole bravais) {
  const std::optional<System_Info> system = find_system(system_no);
  return system && std::ranges::any_of(system->lattices, [bravais](const Offered_Lattice& o) {
           return o.code == bravais;
         });
}

}  // namespace

Structure_Lattice system_from_structure(const Crystal_Structure& structure) {
  const Space_Group& group = structure.space_group;
  // Filled in before any lookup, so that every early return below hands back a complete result.
  Structure_Lattice triclinic;
  triclinic.system_no = system_code::triclinic;
  triclinic.bravais = lattice_code::primitive;
  triclinic.constants = constants_of(structure.cell);
  triclinic.as_triclinic = true;

  std::optional<Whole> system = system_of_number(group.number);
  std::optional<Whole> bravais = lattice_of_centring(group.centring);
  if (!system || !bravais) {
    return triclinic;
  }
  // Trigonal groups without R centring have the hexagonal lattice; R groups on rhombohedral
  // axes are primitive there, and the R centring belongs to the trigonal system alone.
  if (*system == system_code::trigonal && *bravais == lattice_code::primitive) {
    // Both kinds arrive here as primitive, and the symbol tells them apart: number 146 written "R
    // 3" stays trigonal, while 143 written "P 3" moves to the hexagonal system.
    const bool rhombohedral_axes = std::string_view(group.symbol).starts_with("R");
    if (!rhombohedral_axes) {
      system = system_code::hexagonal;
    }
  } else if (*bravais == lattice_code::hexagonal_setting && *system != system_code::trigonal) {
    return triclinic;
  }
  // Checked after the trigonal adjustment, since that can change the system of the pair.
  if (!offers(*system, *bravais)) {
    return triclinic;
  }
  const std::optional<Cell_Rules> rules = cell_rules(*system, *bravais);
  if (!rules) {
    return triclinic;
  }
  const std::optional<std::array<double, 6>> form = in_form(constants_of(structure.cell), *rules);
  if (!form) {
    return triclinic;
  }
  // as_triclinic keeps its default of false, which marks the constants as being in the system's
  // own form.
  Structure_Lattice lattice;
  lattice.system_no = *system;
  lattice.bravais = *bravais;
  lattice.constants = *form;
  return lattice;
}

}  // namespace orlenta
