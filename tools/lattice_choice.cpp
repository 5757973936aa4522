/*
 * Translates between what a user types for a lattice system or lattice and the catalogue's codes,
 * and builds the texts that list the choices. Both parsers try a whole number first and then
 * compare names, with typed text and catalogue names passed through the same normalising step so
 * that case and hyphens do not matter. Choices and matches are read from the catalogue, apart from
 * the extra name "tetragonal".
 */
#include "tools/lattice_choice.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <utility>

#include "base/text_to_number.h"
#include "crystal/crystal_catalogue.h"

namespace orlenta {

namespace {

// The square system's other name.
constexpr std::string_view tetragonal = "tetragonal";

// Lower case, trimmed, with hyphens and underscores read as spaces.
std::string normalised(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    // tolower is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the unsigned byte.
    const auto byte = static_cast<unsigned char>(ch);
    out.push_back(ch == '-' || ch == '_' ? ' ' : static_cast<char>(std::tolower(byte)));
  }
  // Trimming follows the replacement, so outer hyphens and underscores go too: "_Face-Centered "
  // becomes "face centered". Repeated spaces inside are kept.
  const auto first = out.find_first_not_of(" \t");
  if (first == std::string::npos) {
    return {};
  }
  return out.substr(first, out.find_last_not_of(" \t") - first + 1);
}

char lower(char letter) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
}

// Codes in increasing order, runs of consecutive codes as "first..last": "1..6, 8".
std::string codes_text(std::vector<Whole> codes) {
  // Runs are found by comparing neighbours, so the codes must be in order first.
  std::ranges::sort(codes);
  std::string text;
  for (std::size_t first = 0; first < codes.size();) {
    std::size_t last = first;
    // For 1,2,3,4,5,6,8 the first pass stops at 6 and writes "1..6"; the next starts at 8, finds
    // no successor and writes "8".
    while (last + 1 < codes.size() && codes[last + 1] == codes[last] + 1) {
      ++last;
    }
    if (!text.empty()) {
      text += ", ";
    }
    text += std::to_string(codes[first]);
    if (last > first) {
      text += ".." + std::to_string(codes[last]);
    }
    first = last + 1;
  }
  return text;
}

}  // namespace

std::string system_choices_text() {
  std::vector<Whole> codes;
  std::string names;
  for (const System_Info& system : lattice_systems()) {
    codes.push_back(system.code);
    names += names.empty() ? "" : ", ";
    names += normalised(system.name);
    if (system.code == system_code::square) {
      names += " or " + std::string(tetragonal);
    }
  }
  return codes_text(std::move(codes)) + ", or " + names;
}

std::string lattice_choices_text() {
  std::vector<Whole> codes;
  for (const Lattice_Info& lattice : lattices()) {
    codes.push_back(lattice.code);
  }
  std::string letters;
  for (const Lattice_Button& button : lattice_buttons()) {
    letters += letters.empty() ? "" : ", ";
    letters += button.letter;
  }
  return codes_text(std::move(codes)) + ", a letter " + letters + ", or a lattice name";
}

std::optional<Whole> parse_system(std::string_view text) {
  const auto code = convert_whole(text);
  // A number is settled here: one that is no system's code gives nothing and is not tried as a
  // name.
  if (code.status == Conversion_Status::Converted) {
    if (find_system(code.value)) {
      return code.value;
    }
    return std::nullopt;
  }
  const std::string name = normalised(text);
  // The catalogue lists this system under another name, so the loop below would not find it.
  if (name == tetragonal) {
    return system_code::square;
  }
  for (const System_Info& system : lattice_systems()) {
    if (name == normalised(system.name)) {
      return system.code;
    }
  }
  return std::nullopt;
}

// Tries a code, then a single letter, then a full name. Only the letter R sets the rhombohedral
// flag; a code or a name leaves it false even if it leads to the same lattice code.
std::optional<Lattice_Choice> parse_lattice(std::string_view text) {
  const auto code = convert_whole(text);
  if (code.status == Conversion_Status::Converted) {
    if (find_lattice(code.value)) {
      return Lattice_Choice{code.value, false};
    }
    return std::nullopt;
  }
  const std::string name = normalised(text);
  // One character can only be a button's letter; when no button has it, the full names are not
  // searched.
  if (name.size() == 1) {
    for (const Lattice_Button& button : lattice_buttons()) {
      if (lower(button.letter) == name.front()) {
        return Lattice_Choice{button.code, button.letter == rhombohedral_letter};
      }
    }
    return std::nullopt;
  }
  for (const Lattice_Info& lattice : lattices()) {
    if (name == normalised(lattice.name)) {
      return Lattice_Choice{lattice.code, false};
    }
  }
  return std::nullopt;
}

// Keeps the catalogue's order, on which the default relies; an unknown system gives an empty list.
std::vector<Whole> offered_lattices(Whole system_no) {
  std::vector<Whole> codes;
  if (const auto system = find_system(system_no)) {
    for (const Offered_Lattice& offered : system->lattices) {
      codes.push_back(offered.code);
    }
  }
  return codes;
}

std::string offered_lattices_text(Whole system_no) {
  std::string text;
  const auto system = find_system(system_no);
  if (!system) {
    return text;
  }
  for (const Offered_Lattice& offered : system->lattices) {
    if (!text.empty()) {
      text += ", ";
    }
    // The letter belongs to the button and the name to the lattice, so the two need not share an
    // initial: R stands beside Primitive.
    text += lattice_button(offered.button).letter;
    text += " (";
    text += find_lattice(offered.code)->name;
    text += ")";
  }
  return text;
}

}  // namespace orlenta
