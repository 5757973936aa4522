/*
 * Checks the term under the root in the cell volume formula at known angles, and the rule for
 * which angle triples can form a cell.
 */
#include "crystal/cell_admission.h"

#include <gtest/gtest.h>

#include "approx.h"

namespace orlenta {
namespace {

TEST(Cell_Volume_Root_Argument, KnownCells) {
  EXPECT_TRUE(test::near(cell_volume_root_argument(90, 90, 90), 1.0, 1e-15));
  // With two right angles only gamma counts: 1 - cos^2(120) = 0.75.
  EXPECT_TRUE(test::near(cell_volume_root_argument(90, 90, 120), 0.75, 1e-15));
  // Rhombohedral: 1 - 3 cos^2 + 2 cos^3, 0.5 at 60 degrees.
  EXPECT_TRUE(test::near(cell_volume_root_argument(60, 60, 60), 0.5, 1e-15));
}

struct Angles_Row {
  double alpha, beta, gamma;
  bool admitted;
};

TEST(Angles_Admit_Cell, FlatAndImpossibleCellsAreNotAdmitted) {
  // Each angle must stay below the sum of the other two, and all three below 360 degrees together:
  // 30 + 60 = 90 is flat, while 3 x 119.99 = 359.97 still passes.
  const Angles_Row rows[] = {
      {90, 90, 90, true},
      {90, 90, 179.9, true},
      {1, 1, 1, true},
      {119.99, 119.99, 119.99, true},
      // Three equal angles of 120 degrees give a flat cell, beyond it none.
      {120, 120, 120, false},
      {130, 130, 130, false},
      {10, 10, 170, false},
      {30, 60, 90, false},
      {90, 90, 180, false},
      {0, 0, 0, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(angles_admit_cell(row.alpha, row.beta, row.gamma), row.admitted)
        << row.alpha << ", " << row.beta << ", " << row.gamma;
  }
}

}  // namespace
}  // namespace orlenta
