// Space groups from symmetry lists and Hall symbols, checked against the operations of
// International Tables written out here.
#include "structure/space_group.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "structure/symmetry_triplet.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

Symmetry_Operation op(const std::string& triplet) {
  Result<Symmetry_Operation> parsed = parse_symmetry_triplet(triplet);
  EXPECT_TRUE(parsed.ok()) << triplet;
  return parsed.ok() ? *parsed : Symmetry_Operation{};
}

struct List_Row {
  std::string name;
  std::vector<std::string> triplets;
  int number;
  std::size_t order;
  char centring;
  std::vector<std::string> members;  // operations the group must hold
};

class Symmetry_List : public ::testing::TestWithParam<List_Row> {};

TEST_P(Symmetry_List, gives_the_group_it_generates) {
  const List_Row& row = GetParam();
  Result<Space_Group> group = space_group_from_triplets(row.triplets);
  ASSERT_TRUE(group.ok()) << group.error();
  EXPECT_EQ(group->number, row.number);
  EXPECT_EQ(group->order(), row.order);
  EXPECT_EQ(group->centring, row.centring);
  for (const std::string& member : row.members) {
    EXPECT_TRUE(has_operation(*group, op(member))) << member;
  }
}

const std::vector<std::string> p2c{"x,y,z", "-x,y,-z+1/2", "-x,-y,-z", "x,-y,z+1/2"};

INSTANTIATE_TEST_SUITE_P(
    Lists, Symmetry_List,
    ::testing::Values(
        // A repeated identity is no centring: P 1 2/c 1 stays primitive with four operations.
        List_Row{"listed_twice",
                 {p2c[0], p2c[1], p2c[2], p2c[3], p2c[0], p2c[1], p2c[2], p2c[3]},
                 13,
                 4,
                 'P',
                 {"x,-y,z-1/2"}},
        // Generators only: the products are added.
        List_Row{
            "generators_of_p21c", {"-x,y+1/2,-z+1/2", "-x,-y,-z"}, 14, 4, 'P', {"x,-y+1/2,z+1/2"}},
        List_Row{"decimal_c_centring",
                 {"x,y,z", "x+.5,y+.5,z", "-x,y,-z+.5", "-x,-y,-z"},
                 15,
                 8,
                 'C',
                 {"-x+1/2,-y+1/2,-z", "x+1/2,-y+1/2,z+1/2"}}),
    test::Row_Name{});

struct Refused_Row {
  std::string name;
  std::vector<std::string> triplets;
  std::string reason;
};

class Symmetry_List_Refusal : public ::testing::TestWithParam<Refused_Row> {};

TEST_P(Symmetry_List_Refusal, says_why) {
  const Refused_Row& row = GetParam();
  Result<Space_Group> group = space_group_from_triplets(row.triplets);
  ASSERT_FALSE(group.ok());
  EXPECT_NE(group.error().find(row.reason), std::string::npos) << group.error();
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Symmetry_List_Refusal,
    ::testing::Values(
        // 24^3 translations: no crystallographic group.
        Refused_Row{"too_many_translations",
                    {"x+1/24,y,z", "x,y+1/24,z", "x,y,z+1/24"},
                    "more than 192 operations"},
        // A shear has no finite order: its powers grow without end.
        Refused_Row{"shear", {"x+y,y,z"}, "no crystallographic group"},
        Refused_Row{"not_an_operation", {"x,y,z", "x,y,q"}, "bad symmetry operations"}),
    test::Row_Name{});

struct Hall_Row {
  std::string name;
  std::string hall;
  int number;
  std::size_t order;
  std::vector<std::string> members;
};

class Hall_Symbol : public ::testing::TestWithParam<Hall_Row> {};

TEST_P(Hall_Symbol, gives_its_group) {
  const Hall_Row& row = GetParam();
  Result<Space_Group> group = space_group_from_hall(row.hall);
  ASSERT_TRUE(group.ok()) << group.error();
  EXPECT_EQ(group->number, row.number);
  EXPECT_EQ(group->order(), row.order);
  for (const std::string& member : row.members) {
    EXPECT_TRUE(has_operation(*group, op(member))) << member;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Symbols, Hall_Symbol,
    ::testing::Values(
        Hall_Row{"table_entry", "-P 2ybc", 14, 4, {"-x,y+1/2,-z+1/2"}},
        Hall_Row{"underscores_and_blanks", " -P_2ybc ", 14, 4, {"x,-y+1/2,z+1/2"}},
        Hall_Row{"face_centred_cubic", "-F 4 2 3", 225, 192, {"z,x,y", "x+1/2,y+1/2,z"}},
        // Outside the table: the origin moved by 1/12 along c doubles into the 2-fold's shift.
        Hall_Row{"shifted_origin", "P 2y (0 0 1)", 0, 2, {"-x,y,-z+1/6"}}),
    test::Row_Name{});

struct Bad_Hall_Row {
  std::string name;
  std::string hall;
  std::string reason;
};

class Malformed_Hall_Symbol : public ::testing::TestWithParam<Bad_Hall_Row> {};

// Each is refused with the part it breaks; none reaches the expansion that would write outside
// its operation for a subscript without an axis.
TEST_P(Malformed_Hall_Symbol, is_refused_with_the_part_it_breaks) {
  const Bad_Hall_Row& row = GetParam();
  Result<Space_Group> group = space_group_from_hall(row.hall);
  ASSERT_FALSE(group.ok());
  EXPECT_NE(group.error().find("unknown Hall symbol '" + row.hall + "'"), std::string::npos)
      << group.error();
  EXPECT_NE(group.error().find(row.reason), std::string::npos) << group.error();
}

INSTANTIATE_TEST_SUITE_P(
    Symbols, Malformed_Hall_Symbol,
    ::testing::Values(
        Bad_Hall_Row{"subscript_on_identity", "P 2 2 12", "screw subscript"},
        Bad_Hall_Row{"subscript_on_implied_diagonal", "P 3 21", "screw subscript but no axis"},
        Bad_Hall_Row{"subscript_of_the_order", "P 22", "wrong screw subscript"},
        Bad_Hall_Row{"two_axes", "P 2xy", "names two axes"},
        Bad_Hall_Row{"order_five", "P 5", "no rotation order"},
        Bad_Hall_Row{"no_lattice", "Q 9", "no lattice letter"},
        Bad_Hall_Row{"empty", "", "no lattice letter"},
        Bad_Hall_Row{"unclosed_basis", "P 2y (0 0 1", "not closed"},
        Bad_Hall_Row{"basis_not_numbers", "P 2y (0 0 99999999999999999999)",
                     "not three whole numbers"},
        Bad_Hall_Row{"basis_coefficient", "P 2y (2x,y,z)", "change of basis"},
        Bad_Hall_Row{"axes_that_generate_no_group", "P 3 4x", "no crystallographic group"}),
    test::Row_Name{});

// Random symbols of the Hall alphabet: each gives a group of at most 192 operations or a reason,
// and none writes outside an operation (the sanitizer build stops on that).
TEST(Hall_Symbol_Damage, never_breaks_the_expansion) {
  const std::string alphabet = "-PABCIRFSTH 123456xyz'\"*abcnuvwd()_,+/";
  std::mt19937 random(20261218);
  int groups = 0;
  constexpr int trials = 1500;
  for (int trial = 0; trial < trials; ++trial) {
    std::string hall = trial % 2 == 0 ? "P " : "-F ";
    const std::size_t length = 1 + random() % 12;
    for (std::size_t i = 0; i < length; ++i) {
      hall += alphabet[random() % alphabet.size()];
    }
    Result<Space_Group> group = space_group_from_hall(hall);
    if (group) {
      ++groups;
      EXPECT_LE(group->order(), max_group_order) << hall;
    } else {
      EXPECT_FALSE(group.error().empty());
    }
  }
  EXPECT_GT(groups, 0);
}

}  // namespace
}  // namespace orlenta
