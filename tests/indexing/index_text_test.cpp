/*
 * Checks the text of reflections, in round brackets, and of zone axes, in square ones, in
 * three-index and four-index notation. The two need separate tables because their four-index forms
 * follow different rules.
 */
#include "indexing/index_text.h"

#include <gtest/gtest.h>

#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

struct Index_Case {
  const char* name;
  Miller_Index g;
  const char* three;
  const char* four;
};

class Index_Text : public ::testing::TestWithParam<Index_Case> {};

// The third of the four indices is -(h + k) and the others stay as they are: (-1 2 3) gives -(-1 +
// 2) = -1, so (-1 2 -1 3).
TEST_P(Index_Text, ThreeAndFourIndicesWithMinusSigns) {
  const Index_Case& c = GetParam();
  EXPECT_EQ(index_text(c.g, Index_Notation::three), c.three);
  EXPECT_EQ(index_text(c.g, Index_Notation::four), c.four);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Index_Text,
    ::testing::Values(Index_Case{"Origin", {0, 0, 0}, "(0 0 0)", "(0 0 0 0)"},
                      Index_Case{"Prism", {1, 0, 0}, "(1 0 0)", "(1 0 -1 0)"},
                      Index_Case{"Mixed", {-1, 2, 3}, "(-1 2 3)", "(-1 2 -1 3)"},
                      Index_Case{"SecondOrder", {2, 0, 0}, "(2 0 0)", "(2 0 -2 0)"}),
    test::Row_Name());

struct Zone_Case {
  const char* name;
  Zone_Axis z;
  const char* three;
  const char* four;
};

class Zone_Text : public ::testing::TestWithParam<Zone_Case> {};

// All four numbers can change here. [0 0 1] becomes 0 0 0 3 after the factor of 3 and reduces to
// [0 0 0 1], while [-1 2 3] gives -4 5 -1 9, which has no common factor.
TEST_P(Zone_Text, ThreeIndicesAsGivenFourInLowestTerms) {
  const Zone_Case& c = GetParam();
  EXPECT_EQ(zone_text(c.z, Index_Notation::three), c.three);
  EXPECT_EQ(zone_text(c.z, Index_Notation::four), c.four);
}

// [U V W] -> [(2U - V)/3, (2V - U)/3, -(u + v), W], times 3 and reduced.
INSTANTIATE_TEST_SUITE_P(
    Values, Zone_Text,
    ::testing::Values(Zone_Case{"C", {0, 0, 1}, "[0 0 1]", "[0 0 0 1]"},
                      Zone_Case{"A1", {1, 0, 0}, "[1 0 0]", "[2 -1 -1 0]"},
                      Zone_Case{"A1PlusA2", {1, 1, 0}, "[1 1 0]", "[1 1 -2 0]"},
                      Zone_Case{"General", {-1, 2, 3}, "[-1 2 3]", "[-4 5 -1 9]"}),
    test::Row_Name());

}  // namespace
}  // namespace orlenta
