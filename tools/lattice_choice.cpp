#include "tools/lattice_choice.h"

#include <array>
#include <cctype>

#include "control/name_setting.h"
#include "control/text_to_number.h"

namespace orlenta {

namespace {

constexpr Whole trigonal = 5;

// Lower case, trimmed, with hyphens and underscores read as spaces.
std::string normalised(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    out.push_back(ch == '-' || ch == '_' ? ' ' : static_cast<char>(std::tolower(byte)));
  }
  const auto first = out.find_first_not_of(" \t");
  if (first == std::string::npos) {
    return {};
  }
  return out.substr(first, out.find_last_not_of(" \t") - first + 1);
}

struct Lattice_Letter {
  char letter;
  Whole code;
};

constexpr std::array<Lattice_Letter, 8> lattice_letters{{
    {'p', 1},
    {'i', 2},
    {'a', 3},
    {'b', 4},
    {'c', 5},
    {'f', 6},
    {'r', 1},
    {'h', 8},
}};

constexpr std::array<Whole, 7> lattice_codes{1, 2, 3, 4, 5, 6, 8};

// The lattices each system offers, in the order of the selection buttons.
constexpr std::array<Whole, 1> triclinic_lattices{1};
constexpr std::array<Whole, 2> monoclinic_lattices{1, 5};
constexpr std::array<Whole, 6> orthorhombic_lattices{1, 2, 3, 4, 5, 6};
constexpr std::array<Whole, 2> square_lattices{1, 2};
constexpr std::array<Whole, 2> trigonal_lattices{1, 8};
constexpr std::array<Whole, 1> hexagonal_lattices{1};
constexpr std::array<Whole, 3> cubic_lattices{1, 6, 2};

char lattice_letter(Whole system_no, Whole code) {
  if (system_no == trigonal && code == 1) {
    return 'R';
  }
  for (const auto& entry : lattice_letters) {
    if (entry.code == code) {
      return static_cast<char>(std::toupper(static_cast<unsigned char>(entry.letter)));
    }
  }
  return '?';
}

}  // namespace

std::optional<Whole> parse_system(std::string_view text) {
  const auto code = convert_whole(text);
  if (code.status == Conversion_Status::Converted) {
    if (system_name(code.value)) {
      return code.value;
    }
    return std::nullopt;
  }
  const std::string name = normalised(text);
  if (name == "tetragonal") {
    return 4;
  }
  for (Whole system_no = 1; system_no <= 7; ++system_no) {
    if (name == normalised(*system_name(system_no))) {
      return system_no;
    }
  }
  return std::nullopt;
}

std::optional<Lattice_Choice> parse_lattice(std::string_view text) {
  const auto code = convert_whole(text);
  if (code.status == Conversion_Status::Converted) {
    if (lattice_name(code.value)) {
      return Lattice_Choice{code.value, false};
    }
    return std::nullopt;
  }
  const std::string name = normalised(text);
  if (name.size() == 1) {
    for (const auto& entry : lattice_letters) {
      if (entry.letter == name.front()) {
        return Lattice_Choice{entry.code, entry.letter == 'r'};
      }
    }
    return std::nullopt;
  }
  for (const Whole lattice : lattice_codes) {
    if (name == normalised(*lattice_name(lattice))) {
      return Lattice_Choice{lattice, false};
    }
  }
  return std::nullopt;
}

std::span<const Whole> offered_lattices(Whole system_no) {
  switch (system_no) {
    case 1:
      return triclinic_lattices;
    case 2:
      return monoclinic_lattices;
    case 3:
      return orthorhombic_lattices;
    case 4:
      return square_lattices;
    case 5:
      return trigonal_lattices;
    case 6:
      return hexagonal_lattices;
    case 7:
      return cubic_lattices;
    default:
      return {};
  }
}

std::string offered_lattices_text(Whole system_no) {
  std::string text;
  for (const Whole code : offered_lattices(system_no)) {
    if (!text.empty()) {
      text += ", ";
    }
    text += lattice_letter(system_no, code);
    text += " (";
    text += *lattice_name(code);
    text += ")";
  }
  return text;
}

}  // namespace orlenta
