/*
 * Tests which reflections a lattice centring allows and how a pattern is split by that verdict.
 * The masks and allowed_by_centring take grid positions, which are Miller indices shifted by the
 * order n, and must judge them as if unshifted. Their results are compared with hand-picked
 * triples and with rules written directly on h, k and l. split_by_centring then sorts position and
 * spot together into an allowed and an extinct set, and the fixture's small pattern shows that
 * order and pairing survive.
 */
#include "physics/split_by_centring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "physics/centring_masks.h"
#include "table_rows.h"

namespace orlenta {
namespace {

// Turns Miller indices into a grid position by adding n: (1 0 0) at n = 5 becomes (6, 5, 5). No
// index may exceed n in size, or the position leaves the range 0 to 2n.
Grid_Position at(int h, int k, int l, Whole n) {
  const int offset = static_cast<int>(n);
  return {h + offset, k + offset, l + offset};
}

struct Verdict_Case {
  const char* name;
  // The rows show 1 for primitive, 2 for body, 3 to 5 for A, B and C faces, 6 for all faces and 8
  // for the hexagonal setting. A code outside these allows every row it is tried on.
  Whole bravais;
  int h, k, l;  // Miller indices
  bool allowed;
};

class Centring_Verdict : public ::testing::TestWithParam<Verdict_Case> {};

// The verdict belongs to the Miller triple: every order large enough to hold it agrees.
TEST_P(Centring_Verdict, IsTheSameForEveryOrder) {
  const Verdict_Case& vc = GetParam();
  // The smallest order whose grid holds the triple: (-7 3 2) is tried at orders 7 to 10. The 1
  // keeps order 0 out.
  const int largest = std::max({std::abs(vc.h), std::abs(vc.k), std::abs(vc.l), 1});
  for (Whole n = largest; n <= 10; ++n) {
    // The shift adds 3n to the index sum, so raw positions would change parity with n: (1 1 0) is
    // (2, 2, 1) with sum 5 at n = 1, but (3, 3, 2) with sum 8 at n = 2.
    EXPECT_EQ(allowed_by_centring(vc.bravais, at(vc.h, vc.k, vc.l, n), n), vc.allowed) << "n " << n;
  }
}

// Negative indices matter because the remainder takes the sign of the dividend in C++: (-3 -3 -3)
// sums to -9, and -9 % 2 is -1, not 1. Hexagonal rows need -h + k + l divisible by 3: (2 0 -1)
// gives -3 and is allowed, (-2 0 0) gives 2 and is not.
INSTANTIATE_TEST_SUITE_P(
    MillerTriples, Centring_Verdict,
    ::testing::Values(
        Verdict_Case{"Primitive100", 1, 1, 0, 0, true},
        Verdict_Case{"Primitive_m7_3_2", 1, -7, 3, 2, true},
        Verdict_Case{"Body110", 2, 1, 1, 0, true}, Verdict_Case{"Body_m1m1_0", 2, -1, -1, 0, true},
        Verdict_Case{"Body100", 2, 1, 0, 0, false}, Verdict_Case{"Body_m1_00", 2, -1, 0, 0, false},
        Verdict_Case{"Body111", 2, 1, 1, 1, false}, Verdict_Case{"Body211", 2, 2, 1, 1, true},
        Verdict_Case{"Body_m3m3m3", 2, -3, -3, -3, false},
        Verdict_Case{"AFace100", 3, 1, 0, 0, true}, Verdict_Case{"AFace010", 3, 0, 1, 0, false},
        Verdict_Case{"AFace0_m1_1", 3, 0, -1, 1, true}, Verdict_Case{"BFace100", 4, 1, 0, 0, false},
        Verdict_Case{"BFace_m1_0_1", 4, -1, 0, 1, true}, Verdict_Case{"BFace010", 4, 0, 1, 0, true},
        Verdict_Case{"CFace100", 5, 1, 0, 0, false},
        Verdict_Case{"CFace_m1_1_0", 5, -1, 1, 0, true}, Verdict_Case{"CFace001", 5, 0, 0, 1, true},
        Verdict_Case{"Face111", 6, 1, 1, 1, true}, Verdict_Case{"Face200", 6, 2, 0, 0, true},
        Verdict_Case{"Face_m1_11", 6, -1, 1, 1, true},
        Verdict_Case{"Face2_m2_0", 6, 2, -2, 0, true}, Verdict_Case{"Face110", 6, 1, 1, 0, false},
        Verdict_Case{"Face_m2_11", 6, -2, 1, 1, false}, Verdict_Case{"Face100", 6, 1, 0, 0, false},
        Verdict_Case{"Hex101", 8, 1, 0, 1, true}, Verdict_Case{"Hex110", 8, 1, 1, 0, true},
        Verdict_Case{"Hex012", 8, 0, 1, 2, true}, Verdict_Case{"Hex20_m1", 8, 2, 0, -1, true},
        Verdict_Case{"Hex100", 8, 1, 0, 0, false}, Verdict_Case{"Hex_m1_00", 8, -1, 0, 0, false},
        Verdict_Case{"Hex_m2_0_0", 8, -2, 0, 0, false},
        Verdict_Case{"Hex_m3_0_0", 8, -3, 0, 0, true},
        Verdict_Case{"UnknownCode7", 7, 1, 0, 0, true},
        Verdict_Case{"UnknownCode0", 0, 1, 1, 1, true},
        Verdict_Case{"UnknownCodeNegative", -2, 1, 0, 0, true}),
    test::Row_Name());

// Grid position (6, 5, 5) at n = 5 is Miller (1 0 0).
TEST(Centring_Masks, WorkedExampleAtOrderFive) {
  const Grid_Position p{6, 5, 5};
  EXPECT_FALSE(mask_I(p, 5));
  EXPECT_TRUE(mask_A(p, 5));
  EXPECT_FALSE(mask_B(p, 5));
  EXPECT_FALSE(mask_C(p, 5));
  // No order is passed: this mask works on differences of indices, in which the shift n cancels.
  EXPECT_FALSE(mask_F(p));
  EXPECT_FALSE(mask_H(p, 5));
}

TEST(Centring_Masks, CFaceLooksAtHAndKOnly) {
  for (int l = -4; l <= 4; ++l) {
    EXPECT_TRUE(mask_C(at(1, 1, l, 4), 4)) << l;
    EXPECT_FALSE(mask_C(at(1, 0, l, 4), 4)) << l;
  }
}

// Against the rules on Miller indices, taken with non-negative remainders, over a whole grid.
TEST(Centring_Masks, AgreeWithMillerRulesOverTheWholeGrid) {
  // Adding the divisor brings the remainder into 0 to by - 1: for -4 and 3 it is -1, then 2, so
  // not divisible.
  const auto divisible = [](int value, int by) { return ((value % by) + by) % by == 0; };
  // Odd and even orders are both needed, since an odd shift flips the parity of a raw index.
  for (Whole n : {1, 4, 10}) {
    const int order = static_cast<int>(n);
    for (int h = -order; h <= order; ++h) {
      for (int k = -order; k <= order; ++k) {
        for (int l = -order; l <= order; ++l) {
          const Grid_Position p = at(h, k, l, n);
          ASSERT_EQ(mask_I(p, n), divisible(h + k + l, 2));
          ASSERT_EQ(mask_A(p, n), divisible(k + l, 2));
          ASSERT_EQ(mask_B(p, n), divisible(h + l, 2));
          ASSERT_EQ(mask_C(p, n), divisible(h + k, 2));
          // Two even differences make all three indices share their parity, so h - l needs no
          // test.
          ASSERT_EQ(mask_F(p), divisible(h - k, 2) && divisible(k - l, 2));
          ASSERT_EQ(mask_H(p, n), divisible(-h + k + l, 3));
          // A reflection and its opposite share their verdict; the origin is always allowed.
          const Grid_Position opposite = at(-h, -k, -l, n);
          // Negating the indices only changes the sign of the sums tested, which leaves
          // divisibility alone.
          for (Whole code : {1, 2, 3, 4, 5, 6, 8}) {
            ASSERT_EQ(allowed_by_centring(code, p, n), allowed_by_centring(code, opposite, n));
          }
        }
      }
    }
    for (Whole code : {1, 2, 3, 4, 5, 6, 8}) {
      EXPECT_TRUE(allowed_by_centring(code, at(0, 0, 0, n), n));
    }
  }
}

// Rows (1 0 0), (0 0 0), (1 1 0), (-1 0 0), (1 1 1) at n = 2, each spot tagged by its x.
struct Split_Fixture : ::testing::Test {
  const Whole n = 2;
  // The shift 2 written here must equal n, or the rows would stand for other reflections.
  const std::vector<Grid_Position> positions{at(1, 0, 0, 2), at(0, 0, 0, 2), at(1, 1, 0, 2),
                                             at(-1, 0, 0, 2), at(1, 1, 1, 2)};
  const std::vector<Spot> spots{
      {1, 10, 0.5}, {2, 20, 1}, {3, 30, 1.5}, {4, 40, 0.25}, {5, 50, 1.75}};
};

TEST_F(Split_Fixture, PrimitiveAllowsEveryRowInOrder) {
  const Diffraction_Result r = split_by_centring(positions, spots, n, 1, 0.004);
  EXPECT_EQ(r.indices, positions);
  EXPECT_EQ(r.diff_spot, spots);
  EXPECT_TRUE(r.indices_ext.empty());
  EXPECT_TRUE(r.diff_spot_ext.empty());
  // The full lists keep the input whatever the split, next to the allowed and extinct sets.
  EXPECT_EQ(r.indices_all, positions);
  EXPECT_EQ(r.diff_spot_all, spots);
  EXPECT_EQ(r.hkl_order, n);
  EXPECT_EQ(r.rec_const_ave, 0.004);
  EXPECT_TRUE(r.failure.empty());
}

// The index sums are 1, 0, 2, -1 and 3, so rows 1 and 2 are allowed and rows 0, 3 and 4 extinct.
// Both sets keep the order of the input.
TEST_F(Split_Fixture, BodyCentringSplitsRowsWithTheirSpots) {
  const Diffraction_Result r = split_by_centring(positions, spots, n, 2, 0.004);
  EXPECT_EQ(r.indices, (std::vector<Grid_Position>{positions[1], positions[2]}));
  EXPECT_EQ(r.diff_spot, (std::vector<Spot>{spots[1], spots[2]}));
  EXPECT_EQ(r.indices_ext, (std::vector<Grid_Position>{positions[0], positions[3], positions[4]}));
  EXPECT_EQ(r.diff_spot_ext, (std::vector<Spot>{spots[0], spots[3], spots[4]}));
  EXPECT_EQ(r.indices_all, positions);
}

// Only (0 0 0) and (1 1 1) have indices of one parity. With (1 1 1) left out of the second input,
// the origin is the whole allowed set.
TEST_F(Split_Fixture, FaceCentringCanLeaveTheOriginAlone) {
  const Diffraction_Result r = split_by_centring(positions, spots, n, 6, 0.004);
  EXPECT_EQ(r.indices, (std::vector<Grid_Position>{positions[1], positions[4]}));
  EXPECT_EQ(r.indices_ext.size(), 3u);
  const Diffraction_Result origin_only =
      split_by_centring({positions[1], positions[0]}, {spots[1], spots[0]}, n, 6, 0.004);
  EXPECT_EQ(origin_only.indices, (std::vector<Grid_Position>{positions[1]}));
  EXPECT_EQ(origin_only.diff_spot, (std::vector<Spot>{spots[1]}));
}

TEST_F(Split_Fixture, EmptyInputGivesEmptySets) {
  const Diffraction_Result r = split_by_centring({}, {}, n, 8, 0.004);
  EXPECT_TRUE(r.indices.empty());
  EXPECT_TRUE(r.indices_ext.empty());
  // The order is reported even when there is nothing to split.
  EXPECT_EQ(r.hkl_order, n);
}

// Five positions meet two spots: the rows beyond the shorter list are cut, from the full lists
// too, so that a row number still fits both.
TEST_F(Split_Fixture, RowsWithoutPartnerAreDropped) {
  const Diffraction_Result r = split_by_centring(positions, {spots[0], spots[1]}, n, 1, 0.004);
  EXPECT_EQ(r.indices, (std::vector<Grid_Position>{positions[0], positions[1]}));
  EXPECT_EQ(r.indices_all.size(), r.diff_spot_all.size());
}

}  // namespace
}  // namespace orlenta
