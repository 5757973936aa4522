/*
 * Checks that a Hall symbol is well formed, without building any symmetry operation from it. The
 * text should pass through normalised_hall first, since the check splits symbols at spaces alone
 * and would take a tab or underscore for part of a symbol. The check cuts the change of basis off
 * the end, reads the centring sign and lattice letter, and then takes the matrix symbols from left
 * to right. The order of each is handed on to the next, because the axis a symbol implies depends
 * on it.
 */
#include "structure/hall_grammar.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <vector>

#include "structure/symmetry_triplet.h"

namespace orlenta {
namespace {

constexpr std::string_view lattice_letters = "PABCIRHSTF";
constexpr std::string_view translation_letters = "abcnuvwd";
constexpr std::string_view axis_letters = "xyz";
constexpr std::string_view diagonal_marks = "'\"*";
// Origin shifts of the short change of basis are twelfths; larger numbers mean nothing.
constexpr long max_origin_shift = 1000;

// Runs of spaces give no empty words. The views point into `text`, which must outlive them.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    if (end > start) {
      out.push_back(text.substr(start, end - start));
    }
    start = end + 1;
  }
  return out;
}

bool is_order(char c) {
  return c == '1' || c == '2' || c == '3' || c == '4' || c == '6';
}

// One matrix symbol at position `pos` (1-based) after a symbol of order `previous`.
Result<void> check_matrix_symbol(std::string_view symbol, int pos, int& previous) {
  std::string quoted(1, '\'');
  quoted += symbol;
  quoted += '\'';
  std::string_view rest = symbol;
  if (rest.starts_with('-')) {
    rest.remove_prefix(1);
  }
  if (rest.empty() || !is_order(rest.front())) {
    return failure("matrix symbol " + quoted + " has no rotation order 1, 2, 3, 4 or 6");
  }
  const int order = rest.front() - '0';
  rest.remove_prefix(1);
  int subscript = 0;
  char axis = '\0';
  char diagonal = '\0';
  for (const char c : rest) {
    // A screw subscript must be smaller than the order: "21" passes, "22" does not. Order 1 can
    // therefore have none.
    if (c >= '1' && c <= '5') {
      if (subscript != 0 || c - '0' >= order) {
        return failure("matrix symbol " + quoted + " has a wrong screw subscript");
      }
      subscript = c - '0';
    } else if (diagonal_marks.find(c) != std::string_view::npos) {
      // The mark * belongs to threefold axes, the two quote marks to twofold ones.
      if (diagonal != '\0' || order != (c == '*' ? 3 : 2)) {
        return failure("matrix symbol " + quoted + " has a wrong diagonal axis");
      }
      diagonal = c;
    } else if (axis_letters.find(c) != std::string_view::npos) {
      if (axis != '\0') {
        return failure("matrix symbol " + quoted + " names two axes");
      }
      axis = c;
    } else if (translation_letters.find(c) == std::string_view::npos) {
      return failure("matrix symbol " + quoted + " holds '" + std::string(1, c) + "'");
    }
  }
  // The axes a symbol implies by its place, as the Hall notation defines them.
  if (axis == '\0' && diagonal == '\0') {
    // In "P 2 2 3" the first 2 lies along z, the second along x because it follows a 2, and the 3
    // along the body diagonal. In "P 3 2" the 2 follows a 3 and takes the diagonal ' instead.
    // Order 1 needs no axis.
    if (pos == 1) {
      axis = 'z';
    } else if (pos == 2 && order == 2 && (previous == 2 || previous == 4)) {
      axis = 'x';
    } else if (pos == 2 && order == 2 && (previous == 3 || previous == 6)) {
      diagonal = '\'';
    } else if (pos == 3 && order == 3) {
      diagonal = '*';
    } else if (order != 1) {
      return failure("matrix symbol " + quoted + " has no axis");
    }
  }
  // A diagonal, written or implied, does not count as an axis here. In "P 3 21" the second symbol
  // implies ' and is refused for its subscript.
  if (subscript != 0 && axis == '\0') {
    return failure("matrix symbol " + quoted + " has a screw subscript but no axis");
  }
  previous = order;
  return {};
}

Result<void> check_change_of_basis(std::string_view inner) {
  // A comma tells the two notations apart: "x,y,z+1/4" is a triplet, "0 0 1" three shifts.
  if (inner.find(',') != std::string_view::npos) {
    Result<Symmetry_Operation> op = parse_symmetry_triplet(inner);
    if (!op) {
      return failure("change of basis: " + op.error());
    }
    return {};
  }
  const std::vector<std::string_view> shifts = words(inner);
  bool whole = shifts.size() == 3;
  for (std::string_view shift : shifts) {
    long value = 0;
    const auto [ptr, error] = std::from_chars(shift.data(), shift.data() + shift.size(), value);
    // The whole word must be consumed, or "1a" would pass as 1. from_chars accepts a minus sign
    // but no plus.
    whole = whole && error == std::errc{} && ptr == shift.data() + shift.size() &&
            std::labs(value) <= max_origin_shift;
  }
  if (!whole) {
    return failure("change of basis '(" + std::string(inner) + ")' is not three whole numbers");
  }
  return {};
}

}  // namespace

// Leading and trailing blanks go and each run inside becomes one space: " P_2ac  2n " gives "P 2ac
// 2n".
std::string normalised_hall(std::string_view hall) {
  std::string out;
  for (const char c : hall) {
    const bool blank = c == ' ' || c == '\t' || c == '_' || c == '\n' || c == '\r';
    if (blank) {
      if (!out.empty() && out.back() != ' ') {
        out += ' ';
      }
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == ' ') {
    out.pop_back();
  }
  return out;
}

Result<void> check_hall_grammar(std::string_view hall) {
  std::string_view rest = hall;
  std::string_view basis;
  if (const std::size_t open = rest.find('('); open != std::string_view::npos) {
    const std::size_t close = rest.find(')', open);
    // The closing bracket must be the last character, so even a trailing space fails.
    if (close == std::string_view::npos || close + 1 != rest.size()) {
      return failure("the change of basis is not closed at the end");
    }
    basis = rest.substr(open + 1, close - open - 1);
    rest = rest.substr(0, open);
  }
  if (rest.starts_with('-')) {
    rest.remove_prefix(1);
  }
  while (rest.starts_with(' ')) {
    rest.remove_prefix(1);
  }
  // The lattice letter may be in either case. The cast keeps toupper defined for characters
  // outside ASCII.
  if (rest.empty() || lattice_letters.find(static_cast<char>(std::toupper(
                          static_cast<unsigned char>(rest.front())))) == std::string_view::npos) {
    return failure("no lattice letter");
  }
  rest.remove_prefix(1);
  const std::vector<std::string_view> symbols = words(rest);
  if (symbols.empty() && !basis.empty()) {
    return failure("a change of basis without matrix symbols");
  }
  int previous = 0;
  int pos = 0;
  for (std::string_view symbol : symbols) {
    ++pos;
    // A plain "1" takes up a position but leaves `previous` as it was.
    if (symbol == "1") {
      continue;
    }
    if (Result<void> checked = check_matrix_symbol(symbol, pos, previous); !checked) {
      return checked;
    }
  }
  // The second test catches empty brackets: "P 2 ()" has an empty basis, yet must be refused for
  // lacking three numbers.
  if (!basis.empty() || hall.find('(') != std::string_view::npos) {
    return check_change_of_basis(basis);
  }
  return {};
}

}  // namespace orlenta
