/*
 * Pins down which texts convert_floating and convert_whole accept, and which of two refusals the
 * others get. Not_A_Number stands for a text of the wrong shape, Out_Of_Range for a well-formed
 * number the type cannot hold. Tables of accepted texts check the value as well, while the refusal
 * tables look at the status alone.
 */
#include "base/text_to_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

namespace orlenta {
namespace {

struct Floating_Row {
  const char* text;
  double value;
};

// Comparing bits tells -0.0 from 0.0, which the "-0" and "-1e-400" rows depend on.
std::uint64_t bits_of(double value) {
  return std::bit_cast<std::uint64_t>(value);
}

TEST(Convert_Floating, ConvertsDecimalNumbers) {
  constexpr double smallest = std::numeric_limits<double>::denorm_min();
  // Too small a number is no error: it converts to the nearest subnormal or to zero.
  // 2.4703282292062328e-324 lies just above half the smallest subnormal and so rounds up to it.
  // Exponents too long for 64 bits must not upset the result, as in the row with a zero mantissa,
  // which stays zero.
  const Floating_Row rows[] = {
      {"5", 5.0},
      {"5.", 5.0},
      {".5", 0.5},
      {" 2 ", 2.0},
      {"+3", 3.0},
      {"-0", -0.0},
      {"1E3", 1000.0},
      {"\t7\n", 7.0},
      {"\r\v\f8 ", 8.0},
      {"-1.5e-3", -0.0015},
      {"1e+2", 100.0},
      {"+.25E-1", 0.025},
      {"00012.50", 12.5},
      {"0.1", 0.1},
      {"89.99", 89.99},
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      {"1e-310", 1e-310},
      {"5e-324", smallest},
      {"2.4703282292062328e-324", smallest},
      // Below half the smallest subnormal the nearest double is a zero of the text's sign.
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"1e-99999999999999999999", 0.0},
      {"0e99999999999999999999", 0.0},
      {"0.000000000000000000000000000000000000001e-280", 1e-319},
  };
  for (const auto& row : rows) {
    const Floating_Conversion result = convert_floating(row.text);
    EXPECT_EQ(result.status, Conversion_Status::Converted) << '"' << row.text << '"';
    EXPECT_EQ(bits_of(result.value), bits_of(row.value))
        << '"' << row.text << "\" gave " << result.value;
  }
}

TEST(Convert_Floating, RefusesOtherTexts) {
  // Whitespace is accepted around a number but not inside it, and the whole text has to match, so
  // a unit or a second point refuses it.
  const char* const texts[] = {"inf", "nan",   "infinity", "0x10",  "1,5",  "0,5",  "",
                               "  ",  "+",     "-",        ".",     "+.",   "e5",   ".e1",
                               "5e",  "1e+",   "1e-",      "--1",   "+-1",  "abc",  "1.2.3",
                               "1 2", "1e5.5", "1e--1",    "1_000", "5 kV", "1e 5", "\x31\xc2\xa0"};
  for (const char* text : texts) {
    EXPECT_EQ(convert_floating(text).status, Conversion_Status::Not_A_Number) << '"' << text << '"';
  }
}

TEST(Convert_Floating, NumbersBeyondTheDoubleRangeAreOutOfRange) {
  // The range is judged on the finished value, not on the exponent alone: 288 would fit by itself,
  // but the long mantissa in front of it carries the last row past the largest double.
  const char* const texts[] = {"1e999",
                               "-1e400",
                               "1.7976931348623159e308",
                               " 1e309 ",
                               "1e99999999999999999999",
                               "1000000000000000000000e288"};
  for (const char* text : texts) {
    EXPECT_EQ(convert_floating(text).status, Conversion_Status::Out_Of_Range) << '"' << text << '"';
  }
}

struct Whole_Row {
  const char* text;
  Whole value;
};

TEST(Convert_Whole, ConvertsSignedDecimalDigits) {
  // Leading zeros do not mean octal, so "007" is 7. The last two rows are the exact ends of the
  // 64-bit range.
  const Whole_Row rows[] = {
      {"5", 5},
      {"+3", 3},
      {"-0", 0},
      {" 42 ", 42},
      {"\t-7\n", -7},
      {"007", 7},
      {"9223372036854775807", std::numeric_limits<Whole>::max()},
      {"-9223372036854775808", std::numeric_limits<Whole>::min()},
  };
  for (const auto& row : rows) {
    const Whole_Conversion result = convert_whole(row.text);
    EXPECT_EQ(result.status, Conversion_Status::Converted) << '"' << row.text << '"';
    EXPECT_EQ(result.value, row.value) << '"' << row.text << '"';
  }
}

TEST(Convert_Whole, RefusesOtherTexts) {
  // "2.0" and "1e1" are whole in value but still refused, since only a sign and decimal digits are
  // accepted.
  const char* const texts[] = {"2.0", "1e1", "",     "abc", "  ", "+",  "-",   "--1",
                               "+-1", "1 2", "0x10", "1,5", "2.", ".5", "inf", "5 5"};
  for (const char* text : texts) {
    EXPECT_EQ(convert_whole(text).status, Conversion_Status::Not_A_Number) << '"' << text << '"';
  }
}

TEST(Convert_Whole, NumbersBeyondSixtyFourBitsAreOutOfRange) {
  // The first two texts lie one step beyond either end of the range.
  const char* const texts[] = {"9223372036854775808", "-9223372036854775809",
                               " 99999999999999999999999 "};
  for (const char* text : texts) {
    EXPECT_EQ(convert_whole(text).status, Conversion_Status::Out_Of_Range) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace orlenta
