/*
 * Parses a CIF number with an optional exponent and an optional uncertainty in brackets, and
 * converts lengths to nanometres. The parser walks the text once with one position, and text left
 * over at the end makes it return nothing. The decimals it counts are what lets angstrom_to_nm
 * shift the decimal point with a single rounding.
 */
#include "structure/cif_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "base/units.h"

namespace orlenta {
namespace {

// Up to this many decimals, the digits times a power of ten are a whole double exactly.
constexpr int max_exact_decimals = 15;
// Up to this bound a double holds each whole number exactly.
constexpr double max_exact_whole = 9007199254740992.0;  // 2^53
// Beyond this exponent no double is finite and non-zero.
constexpr int max_exponent = 400;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::optional<Cif_Number> parse_cif_number(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    ++at;
  }
  const std::size_t mantissa_start = at;
  while (at < text.size() && is_digit(text[at])) {
    ++at;
  }
  int places = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && is_digit(text[at])) {
      ++at;
      ++places;
    }
  }
  // At least one digit is required: "5." and ".5" pass, while an empty text, a lone sign or "." is
  // refused. This also makes text.front() below valid.
  if (at == mantissa_start || (at == mantissa_start + 1 && text[mantissa_start] == '.')) {
    return std::nullopt;
  }
  const std::size_t mantissa_end = at;
  int exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      ++at;
    }
    const auto [ptr, error] =
        std::from_chars(text.data() + at, text.data() + text.size(), exponent);
    if (error != std::errc{} || exponent > max_exponent) {
      return std::nullopt;
    }
    exponent = negative ? -exponent : exponent;
    at = static_cast<std::size_t>(ptr - text.data());
  }
  // from_chars takes no leading '+'.
  const std::size_t from = text.front() == '+' ? 1 : 0;
  // Rebuilds the number without its uncertainty and always with an exponent: "+1.5(2)" becomes
  // "1.5e0".
  const std::string number =
      std::string(text.substr(from, mantissa_end - from)) + "e" + std::to_string(exponent);
  Cif_Number out;
  const auto [end, error] =
      std::from_chars(number.data(), number.data() + number.size(), out.value);
  if (error != std::errc{} || end != number.data() + number.size() || !std::isfinite(out.value)) {
    return std::nullopt;
  }
  // The exponent shifts the count of decimals: "1.25e1" is 12.5 and has 2 - 1 = 1, while "5e3" is
  // held at 0.
  out.decimals = std::max(0, places - exponent);
  if (at < text.size() && text[at] == '(') {
    const std::size_t close = text.find(')', at);
    // The closing bracket must be the last character with something before it; a missing one gives
    // npos, which fails the same test.
    if (close != text.size() - 1 || close == at + 1) {
      return std::nullopt;
    }
    long long su = 0;
    const auto [su_end, su_error] = std::from_chars(text.data() + at + 1, text.data() + close, su);
    if (su_error != std::errc{} || su_end != text.data() + close || su < 0) {
      return std::nullopt;
    }
    // The uncertainty counts units of the last digit written: 5.4309(2) gives 2 * 10^-4 = 0.0002.
    // The power is not held at zero, so 12e2(3) gives 300.
    out.su = static_cast<double>(su) * std::pow(10.0, -(places - exponent));
    at = text.size();
  }
  if (at != text.size()) {
    return std::nullopt;
  }
  return out;
}

// Recovers the written digits as a whole number and divides once: 5.4309 with 4 decimals becomes
// 54309 / 10^5 = 0.54309. Too many decimals or too large a whole number falls back to plain
// division by ten.
double angstrom_to_nm(const Cif_Number& length) {
  static_assert(angstrom_per_nm == 10, "one decimal place more in nm than in angstroms");
  if (length.decimals <= max_exact_decimals) {
    const double scaled = length.value * std::pow(10.0, length.decimals);
    const double whole = std::round(scaled);
    if (std::fabs(whole) < max_exact_whole) {
      return whole / std::pow(10.0, length.decimals + 1);
    }
  }
  return length.value / angstrom_per_nm;
}

}  // namespace orlenta
