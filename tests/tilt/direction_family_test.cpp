#include "tilt/direction_family.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

// Every operation of every Laue class keeps each reflection's zone product with the direction's
// image, the defining property of the action on directions.
TEST(Direction_Family, OperationsKeepTheZoneProduct) {
  for (int laue = 0; laue <= static_cast<int>(Laue_Class::cubic); ++laue) {
    for (const Index_Operation& op : laue_operations(static_cast<Laue_Class>(laue))) {
      for (const Zone_Axis z : {Zone_Axis{1, 2, 3}, Zone_Axis{-1, 0, 2}}) {
        for (const Miller_Index g : {Miller_Index{1, -1, 0}, Miller_Index{2, 1, -3}}) {
          EXPECT_EQ(zone_product(apply(op, g), apply_to_direction(op, z)), zone_product(g, z));
        }
      }
    }
  }
}

struct Family_Row {
  const char* name;
  Laue_Class laue;
  Zone_Axis zone;
  Zone_Axis family;
  int members;  // distinct directions in the family
};

// On hexagonal axes [1 0 0], [0 1 0] and [1 1 0] are a1, a2 and -a3 (the 2 -1 -1 0 family, with
// their opposites); [1 2 0] is a1 + 2 a2, normal to a1 (the 1 1 -2 0 family).
const std::vector<Family_Row> family_rows = {
    {"CubicFace", Laue_Class::cubic, {0, -1, 0}, {0, 0, 1}, 6},
    {"CubicBody", Laue_Class::cubic, {-1, 1, -1}, {1, 1, 1}, 8},
    {"CubicLowKeepsTwoFamilies", Laue_Class::cubic_low, {2, 1, 0}, {1, 0, 2}, 12},
    {"HexagonalA2", Laue_Class::hexagonal, {0, -1, 0}, {1, 1, 0}, 6},
    {"HexagonalNormalToA1", Laue_Class::hexagonal, {-1, 1, 0}, {1, 2, 0}, 6},
    {"MonoclinicB", Laue_Class::monoclinic, {0, -1, 0}, {0, 1, 0}, 2},
};

class Family : public ::testing::TestWithParam<Family_Row> {};

TEST_P(Family, NamesTheFamilyAndCountsItsMembers) {
  const Family_Row& row = GetParam();
  const std::vector<Index_Operation> group = laue_operations(row.laue);
  EXPECT_EQ(family_name(group, row.zone), row.family);
  std::vector<Zone_Axis> members;
  for (const Index_Operation& op : group) {
    const Zone_Axis image = apply_to_direction(op, row.zone);
    if (std::ranges::find(members, image) == members.end()) {
      members.push_back(image);
    }
    EXPECT_EQ(family_name(group, image), row.family);
  }
  EXPECT_EQ(static_cast<int>(members.size()), row.members);
}

INSTANTIATE_TEST_SUITE_P(Tilt, Family, ::testing::ValuesIn(family_rows), test::Row_Name{});

}  // namespace
}  // namespace orlenta
