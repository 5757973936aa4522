/*
 * Finds the element at the start of a label: the water label first, then two letters where their
 * case allows it, then the first letter alone.
 */
#include "structure/element_from_label.h"

#include <gemmi/elem.hpp>

#include <algorithm>
#include <cctype>
#include <string>

#include "structure/letter_case.h"

namespace orlenta {
namespace {

bool is_letter(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool is_lower(char c) {
  return std::islower(static_cast<unsigned char>(c)) != 0;
}

// gemmi answers X for an unknown symbol, so the label "X" itself also gives nothing.
std::optional<int> element_of(std::string_view symbol) {
  const gemmi::Element element(std::string(symbol).c_str());
  if (element == gemmi::El::X) {
    return std::nullopt;
  }
  return element.atomic_number();
}

// Mineral databases label the oxygen of water molecules "Wat".
constexpr std::string_view water_label = "wat";
constexpr int oxygen = 8;

}  // namespace

std::optional<int> element_from_label(std::string_view label) {
  const bool water = label.size() >= water_label.size() &&
                     equal_ignoring_case(label.substr(0, water_label.size()), water_label);
  if (water) {
    return oxygen;
  }
  if (label.empty() || !is_letter(label[0])) {
    return std::nullopt;
  }
  // Without lower case anywhere, "CL2" may be read as Cl. In "OHw" the second letter is a capital
  // but the label is mixed, so only "O" is tried.
  const bool upper_case_label = std::ranges::none_of(label, is_lower);
  if (label.size() >= 2 && is_letter(label[1]) && (is_lower(label[1]) || upper_case_label)) {
    if (std::optional<int> two = element_of(label.substr(0, 2))) {
      return two;
    }
  }
  return element_of(label.substr(0, 1));
}

}  // namespace orlenta
