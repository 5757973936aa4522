/*
 * Checks a table of atom-site labels against the atomic number that element_from_label reads from
 * them, with std::nullopt expected where a label names no element.
 */
#include "structure/element_from_label.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

struct Label_Row {
  std::string name;
  std::string label;
  // Empty where the label must give no element, so "M1" has to answer std::nullopt and not 0.
  std::optional<int> atomic_number;
};

class Label_Element : public ::testing::TestWithParam<Label_Row> {};

TEST_P(Label_Element, is_the_element_a_crystallographer_reads) {
  const Label_Row& row = GetParam();
  EXPECT_EQ(element_from_label(row.label), row.atomic_number);
}

// "Sm1" must give samarium, 62, and not stop at the S of sulfur, 16; "OH1" and "Wat" must give
// oxygen although H and W are elements too.
INSTANTIATE_TEST_SUITE_P(
    Labels, Label_Element,
    ::testing::Values(
        // Labels of mineral-database and refinement files that give no type symbol.
        Label_Row{"water", "Wat", 8}, Label_Row{"water_upper_case", "WAT2", 8},
        Label_Row{"water_oxygen", "Ow1", 8}, Label_Row{"hydroxyl_oxygen", "OH1", 8},
        Label_Row{"water_hydrogen", "Hw1", 1}, Label_Row{"iron_split_site", "Fe1a", 26},
        Label_Row{"upper_case_chlorine", "CL2", 17}, Label_Row{"sulfur", "S", 16},
        Label_Row{"samarium", "Sm1", 62}, Label_Row{"ion", "Si4+", 14},
        Label_Row{"deuterium", "D1", 1}, Label_Row{"mixed_site", "M1", std::nullopt},
        Label_Row{"dummy", "X", std::nullopt}, Label_Row{"digit_first", "1A", std::nullopt},
        Label_Row{"empty", "", std::nullopt}),
    test::Row_Name{});

}  // namespace
}  // namespace orlenta
