/*
 * Tests the symmetry operations that Laue classes apply to reflection indices, held as integer
 * matrices. The first part builds the group of each class and checks its order, symbol and effect
 * on lengths in a fitting cell. The second part takes the class chosen for each catalogue lattice
 * and checks that its operations respect the lattice's centring, and that unknown pairs get no
 * class. The last test looks at how a group is generated from a few operations.
 */
#include "crystal/laue_class.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "approx.h"
#include "cartesian_cell.h"
#include "crystal/crystal_catalogue.h"
#include "physics/centring_masks.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

constexpr Index_Operation inversion{{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}};

// Expands along the first row in integers, so the comparison with 1 is exact.
int determinant(const Index_Operation& op) {
  const auto& m = op.m;
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

struct Laue_Row {
  std::string name;
  Laue_Class laue;
  std::string symbol;
  std::size_t order;
  Unit_Cell cell;  // a cell of the class's shape, with no extra metric symmetry
};

class Laue_Groups : public ::testing::TestWithParam<Laue_Row> {};

// Each class has its order, holds the inversion, and every operation keeps the Cartesian
// length of every reflection of a block.
TEST_P(Laue_Groups, HaveTheirOrderAndKeepTheMetric) {
  const Laue_Row& row = GetParam();
  const std::vector<Index_Operation> group = laue_operations(row.laue);
  EXPECT_EQ(laue_symbol(row.laue), row.symbol);
  EXPECT_EQ(group.size(), row.order);
  // The identity has to come first in the list, not just be present.
  EXPECT_EQ(group.front(), (Index_Operation{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}}));
  EXPECT_NE(std::ranges::find(group, inversion), group.end());
  const test::Cartesian_Cell cell(row.cell);
  // Indices from -2 to 2 give 125 reflections for each operation, which makes 6000 length checks
  // for the 48 operations of the cubic class.
  constexpr int reach = 2;
  for (const Index_Operation& op : group) {
    // A determinant of 1 or -1 means the inverse is an integer matrix too, so no reflection is
    // lost or merged.
    EXPECT_EQ(std::abs(determinant(op)), 1);
    for (int h = -reach; h <= reach; ++h) {
      for (int k = -reach; k <= reach; ++k) {
        for (int l = -reach; l <= reach; ++l) {
          const Miller_Index g{h, k, l};
          EXPECT_TRUE(
              test::near(test::norm(cell.g(apply(op, g))), test::norm(cell.g(g)), 1e-12, 1e-12));
        }
      }
    }
  }
}

const Unit_Cell hexagonal_cell{0.3, 0.3, 0.5, 90, 90, 120};
// Equal edges and equal angles let the three axes be exchanged, while 75 degrees keeps the cell
// from being cubic.
const Unit_Cell rhombohedral_cell{0.5, 0.5, 0.5, 75, 75, 75};
const Unit_Cell tetragonal_cell{0.4, 0.4, 0.7, 90, 90, 90};
const Unit_Cell cubic_cell{0.4, 0.4, 0.4, 90, 90, 90};

// A low class shares its cell with the full class, as lengths cannot tell them apart; order and
// symbol do. The trigonal classes appear on two sets of axes because their matrices depend on the
// axes: the orders, 6 and 12, agree, but the cells differ.
INSTANTIATE_TEST_SUITE_P(
    Classes, Laue_Groups,
    ::testing::Values(
        Laue_Row{"Triclinic", Laue_Class::triclinic, "-1", 2, {0.5, 0.6, 0.7, 70, 80, 100}},
        Laue_Row{"Monoclinic", Laue_Class::monoclinic, "2/m", 4, {0.5, 0.6, 0.7, 90, 105, 90}},
        Laue_Row{"Orthorhombic", Laue_Class::orthorhombic, "mmm", 8, {0.5, 0.6, 0.7, 90, 90, 90}},
        Laue_Row{"TetragonalLow", Laue_Class::tetragonal_low, "4/m", 8, tetragonal_cell},
        Laue_Row{"Tetragonal", Laue_Class::tetragonal, "4/mmm", 16, tetragonal_cell},
        Laue_Row{"TrigonalLow", Laue_Class::trigonal_low, "-3", 6, hexagonal_cell},
        Laue_Row{"TrigonalHexagonalAxes", Laue_Class::trigonal_hexagonal_axes, "-3m1", 12,
                 hexagonal_cell},
        Laue_Row{"TrigonalLowRhombohedral", Laue_Class::trigonal_low_rhombohedral, "-3", 6,
                 rhombohedral_cell},
        Laue_Row{"TrigonalRhombohedral", Laue_Class::trigonal_rhombohedral, "-3m", 12,
                 rhombohedral_cell},
        Laue_Row{"HexagonalLow", Laue_Class::hexagonal_low, "6/m", 12, hexagonal_cell},
        Laue_Row{"Hexagonal", Laue_Class::hexagonal, "6/mmm", 24, hexagonal_cell},
        Laue_Row{"CubicLow", Laue_Class::cubic_low, "m-3", 24, cubic_cell},
        Laue_Row{"Cubic", Laue_Class::cubic, "m-3m", 48, cubic_cell}),
    test::Row_Name{});

// The class of every lattice the catalogue offers maps allowed reflections onto allowed ones,
// so a centred lattice's symmetry never turns a spot into an absent one (on hexagonal axes the
// obverse R centring admits -3m1, not -31m).
TEST(Lattice_Laue_Class, KeepsTheCentringOfEveryCatalogueLattice) {
  constexpr int n = 4;
  for (const System_Info& system : lattice_systems()) {
    for (const Offered_Lattice& lattice : system.lattices) {
      const std::optional<Laue_Class> laue = lattice_laue_class(system.code, lattice.code);
      // ASSERT rather than EXPECT, since the next line dereferences the optional.
      ASSERT_TRUE(laue.has_value()) << system.name << " " << lattice.code;
      for (const Index_Operation& op : laue_operations(*laue)) {
        for (int i = 0; i <= 2 * n; ++i) {
          for (int j = 0; j <= 2 * n; ++j) {
            for (int m = 0; m <= 2 * n; ++m) {
              // Grid positions run from 0 to 2n, for indices from -n to n.
              const Grid_Position p{i, j, m};
              const Miller_Index image = apply(op, miller_of(p, n));
              // An operation on hexagonal axes can add two indices, so an image may reach 4 + 4 =
              // 8 and leave the grid of half-width n. Placing it in a grid of half-width 2n keeps
              // each position within 0 to 16.
              const Grid_Position q{image.h + 2 * n, image.k + 2 * n, image.l + 2 * n};
              // Equality checks both senses at once: allowed spots stay allowed and absent ones
              // stay absent.
              EXPECT_EQ(allowed_by_centring(lattice.code, p, n),
                        allowed_by_centring(lattice.code, q, 2 * n))
                  << system.name << " " << lattice.code;
            }
          }
        }
      }
    }
  }
}

// Each system gets its fullest class, not the low one. Trigonal is the case where the lattice code
// decides as well, because the primitive lattice is described on rhombohedral axes and the other
// setting on hexagonal ones.
TEST(Lattice_Laue_Class, FollowsTheLatticeSystem) {
  EXPECT_EQ(lattice_laue_class(system_code::triclinic, lattice_code::primitive),
            Laue_Class::triclinic);
  EXPECT_EQ(lattice_laue_class(system_code::monoclinic, lattice_code::c_face_centred),
            Laue_Class::monoclinic);
  EXPECT_EQ(lattice_laue_class(system_code::orthorhombic, lattice_code::face_centred),
            Laue_Class::orthorhombic);
  EXPECT_EQ(lattice_laue_class(system_code::square, lattice_code::body_centred),
            Laue_Class::tetragonal);
  EXPECT_EQ(lattice_laue_class(system_code::trigonal, lattice_code::primitive),
            Laue_Class::trigonal_rhombohedral);
  EXPECT_EQ(lattice_laue_class(system_code::trigonal, lattice_code::hexagonal_setting),
            Laue_Class::trigonal_hexagonal_axes);
  EXPECT_EQ(lattice_laue_class(system_code::hexagonal, lattice_code::primitive),
            Laue_Class::hexagonal);
  EXPECT_EQ(lattice_laue_class(system_code::cubic, lattice_code::face_centred), Laue_Class::cubic);
  // A lattice the system does not have and an unknown system code both give an empty optional, not
  // a default class.
  EXPECT_FALSE(lattice_laue_class(system_code::trigonal, lattice_code::body_centred));
  EXPECT_FALSE(lattice_laue_class(0, lattice_code::primitive));
}

TEST(Group_Closure, GeneratesFromGeneratorsAndRefusesNonGroups) {
  const std::vector<Index_Operation> cubic = laue_operations(Laue_Class::cubic);
  // A complete group given as generators must come back at the same size, with no duplicates
  // added.
  EXPECT_EQ(group_closure(cubic).value().size(), cubic.size());
  // No generators at all still leave the identity, so the size is 1 and not 0.
  EXPECT_EQ(group_closure({}).value().size(), 1u);
  // The shear has determinant 1 but infinite order: its nth power holds n in the top row, so the
  // products never return to the identity. The closure must give up with an error instead of
  // growing without end.
  const Index_Operation shear{{{{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}}};
  const std::vector<Index_Operation> generators{shear};
  EXPECT_FALSE(group_closure(generators).ok());
}

}  // namespace
}  // namespace orlenta
