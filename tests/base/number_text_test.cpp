/*
 * Checks how numbers become text in two forms, Field and Header, which differ in where they switch
 * to an exponent and in how they write it. Fixed tables pin the exact strings, including signed
 * zero, the extremes and the non-finite values. The random tests expect no particular string: they
 * send each text back through convert_floating and demand the same bits, so they rest on that
 * function as well.
 */
#include "base/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>

#include "base/text_to_number.h"
#include "table_rows.h"

namespace orlenta {
namespace {

struct Double_Row {
  const char* name;
  double value;
  const char* field;
  const char* header;
};

// Googletest finds this overload through the row's namespace and prints the name instead of the
// raw bytes of the struct.
void PrintTo(const Double_Row& row, std::ostream* os) {
  *os << row.name;
}

// Both forms use an exponent below 1e-4. Field is still positional at 1e16 and has switched by
// 1e17, while Header has already switched at 1e16. Header also pads the exponent to two digits, so
// 1e-5 reads 1e-05 there and 1e-5 in Field. The literal 9007199254740993.0 has no double of its
// own and rounds to the even neighbour ending in 2, which is the text expected.
const Double_Row double_rows[] = {
    {"ten_to_minus_5", 1e-5, "1e-5", "1e-05"},
    {"one_and_a_half_ten_to_minus_7", 1.5e-7, "1.5e-7", "1.5e-07"},
    {"ten_to_16", 1e16, "10000000000000000.0", "1e+16"},
    {"ten_to_17", 1e17, "1e+17", "1e+17"},
    {"hundred", 100.0, "100.0", "100.0"},
    {"fraction", 0.543, "0.543", "0.543"},
    {"ten_to_minus_4", 0.0001, "0.0001", "0.0001"},
    {"zero", 0.0, "0.0", "0.0"},
    {"negative_zero", -0.0, "-0.0", "-0.0"},
    {"one", 1.0, "1.0", "1.0"},
    {"negative", -1.5, "-1.5", "-1.5"},
    {"negative_small", -2.5e-5, "-2.5e-5", "-2.5e-05"},
    {"shortest_of_a_tenth", 0.1, "0.1", "0.1"},
    {"rounding_shows", 0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
    {"digits_at_minus_4", 0.00012345, "0.00012345", "0.00012345"},
    {"mixed", 123.456, "123.456", "123.456"},
    {"zeros_filled_at_16", 1.5e16, "15000000000000000.0", "1.5e+16"},
    {"all_digits_at_16", 12345678901234568.0, "12345678901234568.0", "1.2345678901234568e+16"},
    {"digits_at_17", 123456789012345680.0, "1.2345678901234568e+17", "1.2345678901234568e+17"},
    {"top_of_header_range", 1e15, "1000000000000000.0", "1000000000000000.0"},
    {"beyond_two_pow_53", 9007199254740993.0, "9007199254740992.0", "9007199254740992.0"},
    {"three_digit_exponent", 1e100, "1e+100", "1e+100"},
    {"two_digit_negative_exponent", 1e-10, "1e-10", "1e-10"},
    // Among the one-digit strings 3e-324 .. 7e-324 that all round to it, 5e-324 lies nearest.
    {"smallest_subnormal", 5e-324, "5e-324", "5e-324"},
    {"twice_smallest_subnormal", 1e-323, "1e-323", "1e-323"},
    {"largest", 1.7976931348623157e308, "1.7976931348623157e+308", "1.7976931348623157e+308"},
    {"infinity", std::numeric_limits<double>::infinity(), "inf", "inf"},
    {"negative_infinity", -std::numeric_limits<double>::infinity(), "-inf", "-inf"},
    {"not_a_number", std::numeric_limits<double>::quiet_NaN(), "nan", "nan"},
};

// Parameterised tests on this fixture register as Rows/Double_To_Text, so the plain TEST cases
// further down can share its name.
class Double_To_Text : public ::testing::TestWithParam<Double_Row> {};

TEST_P(Double_To_Text, FieldAndHeaderForms) {
  const Double_Row& row = GetParam();
  EXPECT_EQ(double_to_text(row.value, Text_Form::Field), row.field);
  EXPECT_EQ(double_to_text(row.value, Text_Form::Header), row.header);
}

INSTANTIATE_TEST_SUITE_P(Rows, Double_To_Text, ::testing::ValuesIn(double_rows), test::Row_Name());

TEST(Whole_To_Text, PlainDecimals) {
  EXPECT_EQ(whole_to_text(90), "90");
  EXPECT_EQ(whole_to_text(0), "0");
  EXPECT_EQ(whole_to_text(-2), "-2");
  EXPECT_EQ(whole_to_text(10000000000000000), "10000000000000000");
  // The magnitude of the smallest Whole, 2^63, does not fit in a Whole, so a conversion that
  // negated the value first would overflow here.
  EXPECT_EQ(whole_to_text(std::numeric_limits<Whole>::min()), "-9223372036854775808");
  EXPECT_EQ(whole_to_text(std::numeric_limits<Whole>::max()), "9223372036854775807");
}

TEST(Number_To_Text, TheKindDecidesTheText) {
  EXPECT_EQ(field_text(Number::whole(90)), "90");
  EXPECT_EQ(header_text(Number::whole(90)), "90");
  // The same 90 gains a ".0" once it is floating, so the text still tells the two kinds apart.
  EXPECT_EQ(field_text(Number::floating(90)), "90.0");
  EXPECT_EQ(header_text(Number::floating(90)), "90.0");
  EXPECT_EQ(field_text(Number::floating(1e16)), "10000000000000000.0");
  EXPECT_EQ(header_text(Number::floating(1e16)), "1e+16");
  EXPECT_EQ(header_text(Number::whole(10000000000000000)), "10000000000000000");
  EXPECT_EQ(field_text(Whole{-3}), "-3");
  EXPECT_EQ(header_text(Whole{5}), "5");
}

TEST(Field_Text, EmptyGivesNoText) {
  EXPECT_EQ(field_text(std::optional<Number>{}), "");
  EXPECT_EQ(field_text(std::optional<Number>{Number::floating(0.5)}), "0.5");
  EXPECT_EQ(field_text(std::optional<Number>{Number::whole(120)}), "120");
}

// The value must be finite, because convert_floating refuses "inf" and "nan". The ASSERT macros
// leave only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE to stop their
// own loops.
void expect_round_trip(double value) {
  for (const Text_Form form : {Text_Form::Field, Text_Form::Header}) {
    const std::string text = double_to_text(value, form);
    const Floating_Conversion back = convert_floating(text);
    ASSERT_EQ(back.status, Conversion_Status::Converted) << text;
    // Bits are compared because == would call -0.0 and 0.0 equal and let a lost sign pass.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back.value), std::bit_cast<std::uint64_t>(value))
        << text;
    // A point or an "e" must be present, or the text could be read back as a whole number.
    ASSERT_NE(text.find_first_of(".e"), std::string::npos) << text;
  }
}

// Both forms of any finite double convert back to the very same bits, and never look whole.
TEST(Double_To_Text, RandomBitPatternsRoundTrip) {
  // The fixed seed gives the same patterns on each run, so a failure can be repeated.
  std::mt19937_64 bits(20240611);
  int checked = 0;
  while (checked < 100000) {
    const double value = std::bit_cast<double>(bits());
    // Patterns with all exponent bits set are infinities or NaNs. They are skipped without being
    // counted, so 100000 finite values are really tested.
    if (!std::isfinite(value)) {
      continue;
    }
    ++checked;
    ASSERT_NO_FATAL_FAILURE(expect_round_trip(value));
  }
}

// Random bit patterns seldom fall in the positional ranges; these cover them and their edges.
TEST(Double_To_Text, RandomPositionalMagnitudesRoundTrip) {
  std::mt19937_64 bits(7);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  // Exponents from -7 to 19 reach past both ends of the positional ranges, so values fall on
  // either side of the switches at 1e-4, 1e16 and 1e17.
  std::uniform_int_distribution<int> exponent(-7, 19);
  for (int i = 0; i < 20000; ++i) {
    ASSERT_NO_FATAL_FAILURE(expect_round_trip(mantissa(bits) * std::pow(10.0, exponent(bits))));
  }
}

}  // namespace
}  // namespace orlenta
