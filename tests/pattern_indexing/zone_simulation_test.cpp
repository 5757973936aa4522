#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "approx.h"
#include "crystal/crystal_catalogue.h"
#include "pattern_indexing/zone_simulation.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

constexpr double cubic_a_nm = 0.4;

Indexing_Crystal cubic(Whole bravais) {
  Indexing_Crystal crystal;
  crystal.cell = {cubic_a_nm, cubic_a_nm, cubic_a_nm, 90, 90, 90};
  crystal.system_no = system_code::cubic;
  crystal.bravais = bravais;
  return crystal;
}

struct Net_Row {
  std::string name;
  Whole bravais;
  bool odd_h_absent;
  double max_nm_inv;
  std::size_t spots;
  double shortest_nm_inv;  // |g| of the shortest, 1 / d
};

class Cubic_Nets : public testing::TestWithParam<Net_Row> {};

// Along [0 0 1] of a cubic cell the net is square: (h k 0) at |g| = sqrt(h^2 + k^2) / a, with
// the first two at right angles.
TEST_P(Cubic_Nets, SquareNetAlongTheCubeAxis) {
  const Net_Row& row = GetParam();
  Indexing_Crystal crystal = cubic(row.bravais);
  if (row.odd_h_absent) {
    crystal.is_absent = [](int h, int, int) { return h % 2 != 0; };
  }
  const Result<Zone_Simulation> net = simulate_zone(crystal, 200, {0, 0, 1}, row.max_nm_inv);
  ASSERT_TRUE(net.ok()) << net.error();
  ASSERT_EQ(net->spots.size(), row.spots);
  double shortest = 1e300;
  for (std::size_t i = 0; i < net->spots.size(); ++i) {
    const Miller_Index& g = net->indices[i];
    EXPECT_EQ(g.l, 0);
    const double expected = std::hypot(g.h, g.k) / cubic_a_nm;
    const Reciprocal_Point& p = net->spots[i].g;
    EXPECT_TRUE(test::near(std::hypot(p.x_nm_inv, p.y_nm_inv), expected, 1e-9));
    shortest = std::min(shortest, expected);
    for (std::size_t j = 0; j < net->spots.size(); ++j) {
      const Miller_Index& f = net->indices[j];
      const Reciprocal_Point& q = net->spots[j].g;
      // The angle between two reflections of the net equals the angle between (h k) vectors.
      const double dot = p.x_nm_inv * q.x_nm_inv + p.y_nm_inv * q.y_nm_inv;
      const double expected_dot = (g.h * f.h + g.k * f.k) / (cubic_a_nm * cubic_a_nm);
      EXPECT_TRUE(test::near(dot, expected_dot, 1e-9, 1e-9));
    }
  }
  EXPECT_TRUE(test::near(shortest, row.shortest_nm_inv, 1e-12));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Cubic_Nets,
    testing::Values(
        // (1 0 0) and its three mates at 2.5; (1 1 0) at 3.54 lies outside 3.
        Net_Row{"primitive", lattice_code::primitive, false, 3.0, 4, 2.5},
        // F forbids mixed parities: (2 0 0) at 5 and (2 2 0) at 7.07; 7.5 takes both.
        Net_Row{"face_centred", lattice_code::face_centred, false, 7.5, 8, 5.0},
        // The rule keeps even h: (0 +-1 0) at 2.5, (0 +-2 0) and (+-2 0 0) at 5; (2 1 0) at
        // 5.59 lies outside 5.2.
        Net_Row{"odd_h_absent", lattice_code::primitive, true, 5.2, 6, 2.5}),
    test::Row_Name{});

TEST(Zone_Simulation, RefusesACellThatIsNoCell) {
  Indexing_Crystal crystal = cubic(lattice_code::primitive);
  crystal.system_no = system_code::triclinic;
  crystal.cell = {0.4, 0.4, 0.4, 100, 100, 170};
  EXPECT_FALSE(simulate_zone(crystal, 200, {0, 0, 1}, 5).ok());
}

}  // namespace
}  // namespace orlenta
