/*
 * Runs parse_symmetry_triplet over two tables: triplets it must accept, compared with a matrix and
 * shift written out by hand, and triplets it must refuse, matched on the wording of the error.
 * Matrix entries and shifts are whole numbers over a common denominator, so the accepted rows are
 * compared exactly, without a tolerance.
 */
#include "structure/symmetry_triplet.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

// A coefficient of 1 is held as the denominator itself, so the matrix entries are scaled just as
// the shifts are.
constexpr int one = symmetry_denominator;

struct Triplet_Row {
  std::string name;
  std::string triplet;
  Symmetry_Operation expected;
};

class Triplet_Reading : public ::testing::TestWithParam<Triplet_Row> {};

TEST_P(Triplet_Reading, gives_the_operation_written) {
  const Triplet_Row& row = GetParam();
  Result<Symmetry_Operation> op = parse_symmetry_triplet(row.triplet);
  // Stops here on a refusal, since the lines below read through the result.
  ASSERT_TRUE(op.ok()) << op.error();
  EXPECT_EQ(op->rotation, row.expected.rotation);
  EXPECT_EQ(op->translation, row.expected.translation);
}

using Rotation = std::array<std::array<int, 3>, 3>;
// Each inner row holds the x, y and z coefficients of one output coordinate.
constexpr Rotation identity_rows{{{one, 0, 0}, {0, one, 0}, {0, 0, one}}};
constexpr Rotation twofold_y{{{-one, 0, 0}, {0, one, 0}, {0, 0, -one}}};

INSTANTIATE_TEST_SUITE_P(
    Layouts, Triplet_Reading,
    ::testing::Values(
        // The way symmetry loops of structure databases and refinement programs write them.
        Triplet_Row{"fractions", "-x,y+1/2,-z+1/2", {twofold_y, {0, 12, 12}}},
        Triplet_Row{"decimal_point_first", "x, y, z+.5", {identity_rows, {0, 0, 12}}},
        Triplet_Row{"decimals_first_upper_case",
                    "0.5+X,Y,0.5-Z+0.5",
                    {{{{one, 0, 0}, {0, one, 0}, {0, 0, -one}}}, {12, 0, 0}}},
        Triplet_Row{
            "thirds_as_decimals", "x+0.3333,y+.66667,z+0.16667", {identity_rows, {8, 16, 4}}},
        Triplet_Row{"translation_first", "1/2-x,1/2+y,-z", {twofold_y, {12, 12, 0}}},
        Triplet_Row{"hexagonal_and_negative",
                    "x-y,x,z-1/6",
                    {{{{one, -one, 0}, {one, 0, 0}, {0, 0, one}}}, {0, 0, 20}}},
        Triplet_Row{"blanks_and_star",
                    " - x , +1 * y , 1/4 + z ",
                    {{{{-one, 0, 0}, {0, one, 0}, {0, 0, one}}}, {0, 0, 6}}}),
    test::Row_Name{});

struct Refused_Row {
  std::string name;
  std::string triplet;
  std::string reason;
};

class Triplet_Refusal : public ::testing::TestWithParam<Refused_Row> {};

TEST_P(Triplet_Refusal, names_what_is_wrong) {
  const Refused_Row& row = GetParam();
  Result<Symmetry_Operation> op = parse_symmetry_triplet(row.triplet);
  ASSERT_FALSE(op.ok());
  // The reason need only occur within the message, so the text around it may change freely.
  EXPECT_NE(op.error().find(row.reason), std::string::npos) << op.error();
}

// The singular row repeats x, giving two equal matrix rows and determinant 0. In the tenths row
// 0.3 * 24 = 7.2, too far from a whole number to be rounding.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Triplet_Refusal,
    ::testing::Values(
        Refused_Row{"two_parts", "x,y", "three comma-separated parts"},
        Refused_Row{"four_parts", "x,y,z,w", "three comma-separated parts"},
        Refused_Row{"letter", "x,y,q", "not an operation of x, y and z"},
        Refused_Row{"trailing_sign", "x,y,z+", "not an operation of x, y and z"},
        Refused_Row{"empty_part", "x,,z", "not an operation of x, y and z"},
        Refused_Row{"double_coefficient", "2x,y,z", "not a crystallographic operation"},
        Refused_Row{"huge_coefficient", "99999999999999999999*x,y,z",
                    "not a crystallographic operation"},
        Refused_Row{"singular", "x,x,z", "not invertible"},
        Refused_Row{"tenths", "x+0.3,y,z", "no multiple of 1/24"},
        Refused_Row{"zero_denominator", "x+1/0,y,z", "not an operation of x, y and z"}),
    test::Row_Name{});

}  // namespace
}  // namespace orlenta
