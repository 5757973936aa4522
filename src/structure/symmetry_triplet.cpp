/*
 * Turns a text such as "-x+1/2,y,-z" into an integer rotation and translation, both counted in
 * units of 1/symmetry_denominator. The text is cut at its commas, and each part is scanned term by
 * term by helpers that consume characters from the front of one string_view, so each helper starts
 * where the last one stopped. The sums are collected as doubles and become integers after their
 * checks. Helpers signal failure with an empty optional or false, and the public function words
 * the error, quoting the whole triplet.
 */
#include "structure/symmetry_triplet.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace orlenta {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

std::optional<int> axis_of(char c) {
  switch (c) {
    case 'x':
    case 'X':
      return 0;
    case 'y':
    case 'Y':
      return 1;
    case 'z':
    case 'Z':
      return 2;
    default:
      return std::nullopt;
  }
}

// A plain decimal number at the front of `text` ("1", "0.5", ".25"), which it consumes.
std::optional<double> take_number(std::string_view& text) {
  std::size_t end = 0;
  while (end < text.size() &&
         (std::isdigit(static_cast<unsigned char>(text[end])) != 0 || text[end] == '.')) {
    ++end;
  }
  if (end == 0) {
    return std::nullopt;
  }
  double value = 0;
  const auto [ptr, error] =
      std::from_chars(text.data(), text.data() + end, value, std::chars_format::fixed);
  // The scan above also gathers runs such as "1.2.3" or a lone ".". Conversion stops early or
  // fails on these, and `text` is left unconsumed.
  if (error != std::errc{} || ptr != text.data() + end || !std::isfinite(value)) {
    return std::nullopt;
  }
  text.remove_prefix(end);
  return value;
}

void skip_blanks(std::string_view& text) {
  while (!text.empty() && is_blank(text.front())) {
    text.remove_prefix(1);
  }
}

// A "/ n" at the front of `text` divides `value` by n; false for a missing or zero n.
bool divide_by_denominator(std::string_view& text, double& value) {
  // No slash counts as success with `value` unchanged, so this can be called after a term whether
  // or not it has a denominator.
  if (text.empty() || text.front() != '/') {
    return true;
  }
  text.remove_prefix(1);
  skip_blanks(text);
  const std::optional<double> denominator = take_number(text);
  if (!denominator || *denominator == 0) {
    return false;
  }
  value /= *denominator;
  skip_blanks(text);
  return true;
}

// One component of a triplet: the coefficients of x, y, z and the translation.
struct Component {
  std::array<double, 3> coefficient{};
  double translation = 0;
};

// Reads one signed term per pass: "1/2-x" first adds 0.5 to the translation, then -1 to the
// coefficient of x. A part that is empty or blank is refused.
std::optional<Component> parse_component(std::string_view text) {
  Component component;
  skip_blanks(text);
  if (text.empty()) {
    return std::nullopt;
  }
  bool first = true;
  while (!text.empty()) {
    double sign = 1;
    if (text.front() == '+' || text.front() == '-') {
      sign = text.front() == '-' ? -1 : 1;
      text.remove_prefix(1);
      skip_blanks(text);
    } else if (!first) {
      // Terms after the first need a sign, so "x y" is refused instead of being read as a sum.
      return std::nullopt;
    }
    first = false;
    double value = 1;
    bool numbered = false;
    if (std::optional<double> number = take_number(text)) {
      value = *number;
      numbered = true;
      skip_blanks(text);
      if (!divide_by_denominator(text, value)) {
        return std::nullopt;
      }
      if (!text.empty() && text.front() == '*') {
        text.remove_prefix(1);
        skip_blanks(text);
      }
    }
    const std::optional<int> axis = text.empty() ? std::nullopt : axis_of(text.front());
    if (axis) {
      text.remove_prefix(1);
      skip_blanks(text);
      // A denominator may follow the axis, as in "x/2", when no number came before it. In "2x/2"
      // the slash is left over, and the next pass refuses it.
      if (!numbered && !divide_by_denominator(text, value)) {
        return std::nullopt;
      }
      // Repeated axes add up: "x-x" gives 0, and "x+x" gives 2, which the caller rejects.
      component.coefficient[static_cast<std::size_t>(*axis)] += sign * value;
    } else if (numbered) {
      component.translation += sign * value;
    } else {
      return std::nullopt;
    }
  }
  return component;
}

}  // namespace

Result<Symmetry_Operation> parse_symmetry_triplet(std::string_view triplet) {
  const std::string quoted = "symmetry operation '" + std::string(triplet) + "'";
  std::array<std::string_view, 3> parts;
  std::string_view rest = triplet;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t comma = rest.find(',');
    // A comma must be absent in the last part and present in the others, which catches both "x,y"
    // and "x,y,z,x".
    if ((comma == std::string_view::npos) != (i == parts.size() - 1)) {
      return failure(quoted + " is not three comma-separated parts");
    }
    parts[i] = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  Symmetry_Operation op{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::optional<Component> component = parse_component(parts[i]);
    if (!component) {
      return failure(quoted + " is not an operation of x, y and z");
    }
    for (std::size_t j = 0; j < 3; ++j) {
      const double c = component->coefficient[j];
      // This must come before the cast below, which would cut a coefficient of 0.5 down to 0.
      if (c != 0 && c != 1 && c != -1) {
        return failure(quoted + " is not a crystallographic operation");
      }
      op.rotation[i][j] = static_cast<int>(c) * symmetry_denominator;
    }
    // Subtracting the floor wraps negative translations too: -1/4 becomes 0.75, which is 18 units
    // of 1/24.
    const double t = component->translation - std::floor(component->translation);
    const double in_units = t * symmetry_denominator;
    const double whole = std::round(in_units);
    if (std::fabs(in_units - whole) > decimal_translation_tolerance * symmetry_denominator) {
      return failure(quoted + " has a translation that is no multiple of 1/" +
                     std::to_string(symmetry_denominator));
    }
    // The remainder is needed because rounding can reach a full cell: 0.9999 gives 23.9976, rounds
    // to 24 and must become 0.
    op.translation[i] = static_cast<int>(whole) % symmetry_denominator;
  }
  const auto& r = op.rotation;
  // Each entry carries a factor of symmetry_denominator, so the determinant carries its cube.
  // "x,x,z" has two equal rows, gives 0 and is refused.
  const long det = static_cast<long>(r[0][0]) * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                   static_cast<long>(r[0][1]) * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                   static_cast<long>(r[0][2]) * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
  constexpr long unit_det =
      static_cast<long>(symmetry_denominator) * symmetry_denominator * symmetry_denominator;
  if (det != unit_det && det != -unit_det) {
    return failure(quoted + " is not invertible with a determinant of +-1");
  }
  return op;
}

}  // namespace orlenta
