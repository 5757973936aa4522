#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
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

using Vector = std::array<double, 3>;

Vector cross(const Vector& p, const Vector& q) {
  return {p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
}

double dot(const Vector& p, const Vector& q) {
  return p[0] * q[0] + p[1] * q[1] + p[2] * q[2];
}

// The reciprocal vectors of a triclinic cell, from its edges laid out a along x, b in the x-y
// plane: a* = b x c / V and so on.
std::array<Vector, 3> reciprocal_axes(const Unit_Cell& cell) {
  const double to_rad = std::numbers::pi / 180;
  const double ca = std::cos(cell.alpha * to_rad);
  const double cb = std::cos(cell.beta * to_rad);
  const double cg = std::cos(cell.gamma * to_rad);
  const double sg = std::sin(cell.gamma * to_rad);
  const Vector a{cell.a, 0, 0};
  const Vector b{cell.b * cg, cell.b * sg, 0};
  const double cy = cell.c * (ca - cb * cg) / sg;
  const Vector c{cell.c * cb, cy, std::sqrt(cell.c * cell.c - cell.c * cb * cell.c * cb - cy * cy)};
  const double volume = dot(a, cross(b, c));
  const auto scaled = [volume](const Vector& v) {
    return Vector{v[0] / volume, v[1] / volume, v[2] / volume};
  };
  return {scaled(cross(b, c)), scaled(cross(c, a)), scaled(cross(a, b))};
}

class Triclinic_Zones : public testing::TestWithParam<Zone_Axis> {};

// In a cell with no right angle every zero-layer reflection within reach appears once, and the
// drawn positions have the lengths and mutual angles of g = h a* + k b* + l c*.
TEST_P(Triclinic_Zones, PositionsAreTheReciprocalVectors) {
  const Zone_Axis zone = GetParam();
  Indexing_Crystal crystal;
  crystal.cell = {0.5, 0.6, 0.7, 80, 95, 105};
  crystal.system_no = system_code::triclinic;
  crystal.bravais = lattice_code::primitive;
  const double reach_nm_inv = 6.3;
  const Result<Zone_Simulation> net = simulate_zone(crystal, 200, zone, reach_nm_inv);
  ASSERT_TRUE(net.ok()) << net.error();

  const auto [a_star, b_star, c_star] = reciprocal_axes(crystal.cell);
  const auto vector_of = [&](const Miller_Index& g) {
    Vector v{};
    for (std::size_t i = 0; i < 3; ++i) {
      v[i] = g.h * a_star[i] + g.k * b_star[i] + g.l * c_star[i];
    }
    return v;
  };
  std::size_t within = 0;
  const int bound = 10;
  for (int h = -bound; h <= bound; ++h) {
    for (int k = -bound; k <= bound; ++k) {
      for (int l = -bound; l <= bound; ++l) {
        const Vector v = vector_of({h, k, l});
        const bool in_zone = h * zone.u + k * zone.v + l * zone.w == 0;
        within += in_zone && (h || k || l) && std::sqrt(dot(v, v)) <= reach_nm_inv ? 1 : 0;
      }
    }
  }
  ASSERT_GE(within, 4u);
  EXPECT_EQ(net->spots.size(), within);
  for (std::size_t i = 0; i < net->spots.size(); ++i) {
    const Vector g = vector_of(net->indices[i]);
    const Reciprocal_Point& p = net->spots[i].g;
    for (std::size_t j = 0; j < net->spots.size(); ++j) {
      const Reciprocal_Point& q = net->spots[j].g;
      const double drawn = p.x_nm_inv * q.x_nm_inv + p.y_nm_inv * q.y_nm_inv;
      EXPECT_TRUE(test::near(drawn, dot(g, vector_of(net->indices[j])), 1e-9, 1e-9))
          << "row " << i << " with row " << j;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Triclinic_Zones,
                         testing::Values(Zone_Axis{1, 0, 0}, Zone_Axis{1, 1, 0}, Zone_Axis{1, 2, 3},
                                         Zone_Axis{-2, 1, 1}),
                         [](const testing::TestParamInfo<Zone_Axis>& row) {
                           std::string name;
                           for (const int index : {row.param.u, row.param.v, row.param.w}) {
                             name += index < 0 ? "m" : "";
                             name += std::to_string(std::abs(index));
                           }
                           return name;
                         });

TEST(Zone_Simulation, RefusesACellThatIsNoCell) {
  Indexing_Crystal crystal = cubic(lattice_code::primitive);
  crystal.system_no = system_code::triclinic;
  crystal.cell = {0.4, 0.4, 0.4, 100, 100, 170};
  EXPECT_FALSE(simulate_zone(crystal, 200, {0, 0, 1}, 5).ok());
}

}  // namespace
}  // namespace orlenta
