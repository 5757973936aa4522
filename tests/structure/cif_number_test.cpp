/*
 * Checks parse_cif_number, which reads a CIF number into value, decimals and uncertainty, and
 * angstrom_to_nm, which converts the parsed number. Both suites are tables in which each row
 * becomes one test case. The second sends a length through parsing, conversion and double_to_text,
 * and compares the final text.
 */
#include "structure/cif_number.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/number_text.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

// decimals counts the digits after the point, less the exponent: 5.640 has 3, trailing zero
// included, and -1.5e-2 has 1 + 2 = 3. su is in the units of the value: the 2 in 5.4309(2) belongs
// to the fourth decimal and gives 0.0002, while 118(3) gives 3. A row whose value is std::nullopt
// expects a refusal, and its last two fields are not read.
struct Number_Row {
  std::string name;
  std::string text;
  std::optional<double> value;
  int decimals;
  double su;
};

class Cif_Number_Reading : public ::testing::TestWithParam<Number_Row> {};

TEST_P(Cif_Number_Reading, gives_value_digits_and_uncertainty) {
  const Number_Row& row = GetParam();
  const std::optional<Cif_Number> n = parse_cif_number(row.text);
  // Has to be fatal: once it passes, a parsed n guarantees that row.value can be dereferenced.
  ASSERT_EQ(n.has_value(), row.value.has_value());
  if (n) {
    EXPECT_DOUBLE_EQ(n->value, *row.value);
    EXPECT_EQ(n->decimals, row.decimals);
    EXPECT_DOUBLE_EQ(n->su, row.su);
  }
}

// A lone point is refused although .5 and 90. are numbers. Text left over after the number or an
// unclosed bracket refuses the whole string, and an exponent beyond the range of a double gives no
// value instead of infinity.
INSTANTIATE_TEST_SUITE_P(Texts, Cif_Number_Reading,
                         ::testing::Values(Number_Row{"plain", "5.640", 5.64, 3, 0},
                                           Number_Row{"with_su", "5.4309(2)", 5.4309, 4, 0.0002},
                                           Number_Row{"su_of_a_whole_number", "118(3)", 118, 0, 3},
                                           Number_Row{"point_first", ".5", 0.5, 1, 0},
                                           Number_Row{"point_last", "90.", 90, 0, 0},
                                           Number_Row{"signed_exponent", "-1.5e-2", -0.015, 3, 0},
                                           Number_Row{"plus", "+2", 2, 0, 0},
                                           Number_Row{"unknown", "?", std::nullopt, 0, 0},
                                           Number_Row{"inapplicable", ".", std::nullopt, 0, 0},
                                           Number_Row{"not_a_number", "nan", std::nullopt, 0, 0},
                                           Number_Row{"trailing_text", "4.x", std::nullopt, 0, 0},
                                           Number_Row{"open_su", "1.0(2", std::nullopt, 0, 0},
                                           Number_Row{"huge_exponent", "1e99999999999",
                                                      std::nullopt, 0, 0}),
                         test::Row_Name{});

struct Length_Row {
  std::string name;
  std::string angstroms;
  std::string nm_text;  // as the form writes the nm value
};

class Angstrom_To_Nm : public ::testing::TestWithParam<Length_Row> {};

// A length written with k decimals in angstroms reads back with k + 1 in nm, without the
// binary remainder that dividing by ten leaves (6.8 / 10 = 0.6799999999999999).
TEST_P(Angstrom_To_Nm, keeps_the_digits_written) {
  const Length_Row& row = GetParam();
  const std::optional<Cif_Number> n = parse_cif_number(row.angstroms);
  ASSERT_TRUE(n.has_value());
  // Comparing text catches what EXPECT_DOUBLE_EQ would let through: 0.6799999999999999 lies within
  // its four units in the last place of 0.68.
  EXPECT_EQ(double_to_text(angstrom_to_nm(*n), Text_Form::Field), row.nm_text);
}

// The field text drops a closing zero, so 4.7590 gives 0.4759, and the uncertainty in 5.4309(2)
// leaves no trace in it.
INSTANTIATE_TEST_SUITE_P(Lengths, Angstrom_To_Nm,
                         ::testing::Values(Length_Row{"one_decimal", "6.8", "0.68"},
                                           Length_Row{"with_su", "5.4309(2)", "0.54309"},
                                           Length_Row{"whole", "12", "1.2"},
                                           Length_Row{"trailing_zero", "4.7590", "0.4759"},
                                           Length_Row{"three_decimals", "12.991", "1.2991"},
                                           Length_Row{"exponent", "6.8e0", "0.68"}),
                         test::Row_Name{});

}  // namespace
}  // namespace orlenta
