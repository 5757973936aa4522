/*
 * Tests the change between three-index and four-index notation for planes and directions of
 * hexagonal cells. Planes only gain a redundant index, whereas directions change their other
 * indices too and are reduced to lowest terms. Tables fix single cases in both senses, a sweep
 * over a block of directions checks the geometry in Cartesian space, and the last test feeds in
 * four-index values that contradict themselves.
 */
#include "crystal/four_index.h"

#include <gtest/gtest.h>

#include <string>

#include "approx.h"
#include "cartesian_cell.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

struct Plane_Row {
  std::string name;
  Miller_Index three;
  Miller_Bravais_Index four;
};

class Four_Index_Planes : public ::testing::TestWithParam<Plane_Row> {};

// The third index is -(h + k), so (2 0 1) becomes (2 0 -2 1). No common factor is divided out: (0
// 0 2) must stay (0 0 0 2), because it is a different reflection from (0 0 1).
TEST_P(Four_Index_Planes, AddTheRedundantIndexBothWays) {
  const Plane_Row& row = GetParam();
  EXPECT_EQ(four_index(row.three), row.four);
  const Result<Miller_Index> back = three_index(row.four);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, row.three);
}

INSTANTIATE_TEST_SUITE_P(Table, Four_Index_Planes,
                         ::testing::Values(Plane_Row{"Prism100", {1, 0, 0}, {1, 0, -1, 0}},
                                           Plane_Row{"Prism110", {1, 1, 0}, {1, 1, -2, 0}},
                                           Plane_Row{"Basal002", {0, 0, 2}, {0, 0, 0, 2}},
                                           Plane_Row{"Pyramidal1m21", {1, -2, 1}, {1, -2, 1, 1}},
                                           Plane_Row{"SecondOrder201", {2, 0, 1}, {2, 0, -2, 1}},
                                           Plane_Row{"Negative", {-1, -1, -3}, {-1, -1, 2, -3}}),
                         test::Row_Name{});

struct Direction_Row {
  std::string name;
  Zone_Axis three;
  Four_Index_Direction four;
};

class Four_Index_Directions : public ::testing::TestWithParam<Direction_Row> {};

// The expected rows follow (2U - V, 2V - U, -(U + V), 3W) divided by the common factor. [2 1 0]
// gives (3, 0, -3, 0) and so [1 0 -1 0], while [1 1 1] gives [1 1 -2 3] with nothing to divide.
// The zero direction stays zero.
TEST_P(Four_Index_Directions, ConvertExactlyInLowestTerms) {
  const Direction_Row& row = GetParam();
  EXPECT_EQ(four_index(row.three), row.four);
  const Result<Zone_Axis> back = three_index(row.four);
  ASSERT_TRUE(back.ok());
  // The way back cannot restore a common factor, so [2 0 0] returns as [1 0 0] and the comparison
  // has to use lowest terms.
  EXPECT_EQ(*back, lowest_terms(row.three));
}

INSTANTIATE_TEST_SUITE_P(Table, Four_Index_Directions,
                         ::testing::Values(Direction_Row{"A1", {1, 0, 0}, {2, -1, -1, 0}},
                                           Direction_Row{"A2", {0, 1, 0}, {-1, 2, -1, 0}},
                                           Direction_Row{"A1PlusA2", {1, 1, 0}, {1, 1, -2, 0}},
                                           Direction_Row{"C", {0, 0, 1}, {0, 0, 0, 1}},
                                           Direction_Row{"A1MinusA2", {1, -1, 0}, {1, -1, 0, 0}},
                                           Direction_Row{"Body111", {1, 1, 1}, {1, 1, -2, 3}},
                                           Direction_Row{"Prism210", {2, 1, 0}, {1, 0, -1, 0}},
                                           Direction_Row{"Pyramidal101", {1, 0, 1}, {2, -1, -1, 3}},
                                           Direction_Row{"NotLowest200", {2, 0, 0}, {2, -1, -1, 0}},
                                           Direction_Row{"Negative", {-1, 0, -2}, {-2, 1, 1, -6}},
                                           Direction_Row{"Zero", {0, 0, 0}, {0, 0, 0, 0}}),
                         test::Row_Name{});

// u a1 + v a2 + t a3 + w c with a3 = -(a1 + a2) runs along U a + V b + W c in a hexagonal
// cell, for every direction of a block.
TEST(Four_Index_Directions, RunAlongTheThreeIndexDirection) {
  const test::Cartesian_Cell cell(Unit_Cell{0.3, 0.3, 0.5, 90, 90, 120});
  // The 0 for the z part relies on a and b of the cell lying in the xy plane.
  const test::Vector a3{-(cell.a[0] + cell.b[0]), -(cell.a[1] + cell.b[1]), 0};
  constexpr int reach = 4;
  for (int u = -reach; u <= reach; ++u) {
    for (int v = -reach; v <= reach; ++v) {
      for (int w = -reach; w <= reach; ++w) {
        const Zone_Axis z{u, v, w};
        // The zero vector has no direction, and its dot product of 0 would fail the check for a
        // positive one.
        if (z == Zone_Axis{}) {
          continue;
        }
        const Four_Index_Direction f = four_index(z);
        EXPECT_EQ(f.t, -(f.u + f.v));
        test::Vector four{};
        for (int i = 0; i < 3; ++i) {
          // For [1 0 0] this sums 2 a1 - a2 - a3, and with a3 = -(a1 + a2) that comes to 3 a1: the
          // same direction, three times as long.
          four[i] = f.u * cell.a[i] + f.v * cell.b[i] + f.t * a3[i] + f.w * cell.c[i];
        }
        const test::Vector three = cell.t(z);
        // A vanishing cross product shows the two vectors are parallel whatever their lengths. It
        // would also accept the opposite direction, which the positive dot product then rules out.
        EXPECT_TRUE(test::near(test::norm(test::cross_product(four, three)), 0, 0, 1e-12));
        EXPECT_GT(test::dot_product(four, three), 0);
        EXPECT_EQ(three_index(f).value(), lowest_terms(z));
      }
    }
  }
}

// Both inputs break the rule for the third index: (1 0 0 0) needs -1 there and [1 1 1 0] needs -2.
// The message has to state the value that was expected.
TEST(Four_Index, RefusesAnInconsistentRedundantIndex) {
  const Result<Miller_Index> plane = three_index(Miller_Bravais_Index{1, 0, 0, 0});
  ASSERT_FALSE(plane.ok());
  EXPECT_NE(plane.error().find("-(h + k) = -1"), std::string::npos);
  const Result<Zone_Axis> direction = three_index(Four_Index_Direction{1, 1, 1, 0});
  ASSERT_FALSE(direction.ok());
  EXPECT_NE(direction.error().find("-(u + v) = -2"), std::string::npos);
}

}  // namespace
}  // namespace orlenta
