// Patterns of a crystal in any orientation, against geometry worked out here.
#include "physics/oriented_pattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

#include "cartesian_cell.h"
#include "request_builder.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using test::Vector;

Vector unit(const Vector& v) {
  const double length = test::norm(v);
  return {v[0] / length, v[1] / length, v[2] / length};
}

// The rows of a rotation whose beam row is the direction u a + v b + w c of the cell and whose
// screen x lies along `across` made perpendicular to it.
Orientation_Matrix beam_along(const test::Cartesian_Cell& cell, const Vector& zone,
                              const Vector& across) {
  Vector beam{};
  for (int i = 0; i < 3; ++i) {
    beam[i] = zone[0] * cell.a[i] + zone[1] * cell.b[i] + zone[2] * cell.c[i];
  }
  const Vector z = unit(beam);
  const Vector y = unit(test::cross_product(z, across));
  const Vector x = test::cross_product(y, z);
  return {{{x[0], x[1], x[2]}, {y[0], y[1], y[2]}, {z[0], z[1], z[2]}}};
}

// Proper Euler turns z-x-z by (phi1, Phi, phi2) degrees, as rows.
Orientation_Matrix euler_zxz(double phi1, double capital_phi, double phi2) {
  const double to_radians = std::numbers::pi / 180;
  const double c1 = std::cos(phi1 * to_radians), s1 = std::sin(phi1 * to_radians);
  const double c = std::cos(capital_phi * to_radians), s = std::sin(capital_phi * to_radians);
  const double c2 = std::cos(phi2 * to_radians), s2 = std::sin(phi2 * to_radians);
  return {{{c1 * c2 - s1 * s2 * c, s1 * c2 + c1 * s2 * c, s2 * s},
           {-c1 * s2 - s1 * c2 * c, -s1 * s2 + c1 * c2 * c, c2 * s},
           {s1 * s, -c1 * s, c}}};
}

using Index = std::tuple<int, int, int>;

std::map<Index, Spot> spots_by_index(const Diffraction_Result& result) {
  const int n = static_cast<int>(result.hkl_order);
  std::map<Index, Spot> spots;
  for (std::size_t row = 0; row < result.indices_all.size(); ++row) {
    const Grid_Position& p = result.indices_all[row];
    spots[{p.i - n, p.j - n, p.m - n}] = result.diff_spot_all[row];
  }
  return spots;
}

using ::orlenta::PrintTo;  // found by argument-dependent lookup for the rows here

struct Zone_Case {
  const char* name;
  test::Request_Builder request;
  Vector across;  // the screen's x before it is made perpendicular to the beam
};

class Oriented_Along_A_Zone : public ::testing::TestWithParam<Zone_Case> {};

// The zone put on the beam by a matrix gives the zone's pattern turned in the screen's plane:
// the same indices and weights, each spot at the same radius, one turn for all of them.
TEST_P(Oriented_Along_A_Zone, IsTheZonePatternTurnedInPlane) {
  const Pattern_Request request = GetParam().request.build();
  const test::Cartesian_Cell cell(request.cell);
  const Vector zone{static_cast<double>(request.zone.h), static_cast<double>(request.zone.k),
                    static_cast<double>(request.zone.l)};
  const Pattern_Computation oriented =
      compute_oriented_pattern(request, beam_along(cell, zone, GetParam().across));
  const Pattern_Computation along_zone = compute_pattern(request);
  ASSERT_EQ(oriented.result.failure, "");
  ASSERT_EQ(along_zone.result.failure, "");

  const std::map<Index, Spot> turned = spots_by_index(oriented.result);
  const std::map<Index, Spot> expected = spots_by_index(along_zone.result);
  ASSERT_GT(expected.size(), 6U);
  ASSERT_EQ(turned.size(), expected.size());
  double turn = std::nan("");
  for (const auto& [index, spot] : expected) {
    const auto found = turned.find(index);
    ASSERT_NE(found, turned.end())
        << std::get<0>(index) << std::get<1>(index) << std::get<2>(index);
    const Spot& other = found->second;
    EXPECT_NEAR(other.weight, spot.weight, 1e-9);
    const double radius = std::hypot(spot.x, spot.y);
    EXPECT_NEAR(std::hypot(other.x, other.y), radius, 1e-9);
    if (radius < 1e-6) {
      continue;
    }
    const double angle = std::remainder(std::atan2(other.y, other.x) - std::atan2(spot.y, spot.x),
                                        2 * std::numbers::pi);
    if (std::isnan(turn)) {
      turn = angle;
    }
    EXPECT_NEAR(std::remainder(angle - turn, 2 * std::numbers::pi), 0.0, 1e-9);
  }
  // The allowed set follows the indices alone.
  EXPECT_EQ(oriented.result.indices, along_zone.result.indices);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, Oriented_Along_A_Zone,
    ::testing::Values(
        Zone_Case{"FaceCentredCubic112",
                  test::request().cubic(0.4078, lattice_code::face_centred).zone(1, 1, 2).order(3),
                  {1, 0, 0}},
        Zone_Case{"HexagonalAcrossC",
                  test::request().hexagonal(0.321, 0.521).zone(2, 1, 0).voltage(300),
                  {0, 0.3, 1}},
        Zone_Case{"Triclinic",
                  test::request().cell({0.5, 0.6, 0.7, 80, 95, 105}).zone(1, -1, 2).order(4),
                  {0.2, 1, -0.4}}),
    test::Row_Name());

// Any orientation: every grid point whose turned z lies within the deviation is a spot at
// lambda L (O g) on the screen with the weight of its distance, and no other.
TEST(Oriented_Pattern, SpotsAreTheTurnedLatticeNearTheZeroPlane) {
  const Pattern_Request request = test::request()
                                      .cell({0.45, 0.52, 0.61, 78, 99, 112})
                                      .voltage(200)
                                      .camera(0.8)
                                      .deviation(0.05)
                                      .order(4);
  const Orientation_Matrix o = euler_zxz(23.0, 51.0, -37.0);
  const Pattern_Computation pass = compute_oriented_pattern(request, o);
  ASSERT_EQ(pass.result.failure, "");

  const test::Cartesian_Cell cell(request.cell);
  // The relativistic wavelength at 200 kV, nm.
  const double lambda = 0.00250793;
  const double mean =
      lambda * (test::norm(cell.a_star) + test::norm(cell.b_star) + test::norm(cell.c_star)) / 3;
  const double threshold = mean * request.deviation;
  const double camera_mm = request.camera_length_m * 1000;
  std::map<Index, Vector> expected;
  const int n = static_cast<int>(request.order);
  for (int h = -n; h <= n; ++h) {
    for (int k = -n; k <= n; ++k) {
      for (int l = -n; l <= n; ++l) {
        const Vector g = cell.g({h, k, l});
        Vector turned{};
        for (int r = 0; r < 3; ++r) {
          turned[r] = lambda * (o[r][0] * g[0] + o[r][1] * g[1] + o[r][2] * g[2]);
        }
        if (std::fabs(turned[2]) < threshold) {
          expected[{h, k, l}] = {turned[0] * camera_mm, turned[1] * camera_mm,
                                 (threshold - turned[2]) / threshold};
        }
      }
    }
  }
  const std::map<Index, Spot> found = spots_by_index(pass.result);
  ASSERT_GT(expected.size(), 4U);
  ASSERT_EQ(found.size(), expected.size());
  for (const auto& [index, spot] : found) {
    const auto want = expected.find(index);
    ASSERT_NE(want, expected.end());
    EXPECT_NEAR(spot.x, want->second[0], 1e-5 * std::fabs(want->second[0]) + 1e-9);
    EXPECT_NEAR(spot.y, want->second[1], 1e-5 * std::fabs(want->second[1]) + 1e-9);
    EXPECT_NEAR(spot.weight, want->second[2], 1e-4);
  }
}

TEST(Oriented_Pattern, AMatrixThatIsNoRotationIsRefused) {
  const Orientation_Matrix identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Orientation_Matrix mirror = identity;
  mirror[2][2] = -1;
  Orientation_Matrix stretched = identity;
  stretched[0][0] = 1.01;
  Orientation_Matrix sheared = identity;
  sheared[0][1] = 0.1;
  Orientation_Matrix not_finite = identity;
  not_finite[1][2] = std::nan("");
  const Pattern_Request request = test::request().cubic(0.4);
  for (const Orientation_Matrix& o : {mirror, stretched, sheared, not_finite}) {
    const Pattern_Computation pass = compute_oriented_pattern(request, o);
    EXPECT_NE(pass.result.failure, "");
    EXPECT_TRUE(pass.result.diff_spot_all.empty());
  }
  EXPECT_EQ(compute_oriented_pattern(request, identity).result.failure, "");
  // The request's zone plays no part.
  Pattern_Request zone_zero = request;
  zone_zero.zone = {0, 0, 0};
  EXPECT_EQ(compute_oriented_pattern(zone_zero, identity).result.indices_all,
            compute_oriented_pattern(request, identity).result.indices_all);
}

}  // namespace
}  // namespace orlenta
