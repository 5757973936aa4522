#include "crystal/reciprocal_metric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "approx.h"
#include "cartesian_cell.h"
#include "indexing/spot_geometry.h"
#include "physics/cell_geometry.h"
#include "physics/plane_spacing.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

constexpr double angle_tolerance = 1e-9;  // degrees
constexpr int cells_per_system = 20;
constexpr int pairs_per_cell = 20;
constexpr int largest_index = 6;

struct Random_System {
  std::string name;
  Unit_Cell (test::Cell_Maker::*make)();
};

class Metric_Against_Cartesian : public ::testing::TestWithParam<Random_System> {};

// Pairs of random reflections of random cells: the metric's |g|, angle, R ratio and zone
// against the Cartesian vectors. Nearly collinear pairs are left out, where the arc cosine of
// the reference itself loses the digits.
TEST_P(Metric_Against_Cartesian, AgreesOnLengthsAnglesRatiosAndZones) {
  test::Cell_Maker maker(20240609);
  std::uniform_int_distribution<int> index(-largest_index, largest_index);
  const Camera_Setting camera = camera_setting(200, 1.5);
  int pairs = 0;
  for (int n = 0; n < cells_per_system; ++n) {
    const Unit_Cell cell = (maker.*GetParam().make)();
    const test::Cartesian_Cell reference(cell);
    const Result<Reciprocal_Metric> metric = reciprocal_metric(cell);
    ASSERT_TRUE(metric.ok());
    for (int p = 0; p < pairs_per_cell; ++p) {
      const Miller_Index g1{index(maker.engine()), index(maker.engine()), index(maker.engine())};
      const Miller_Index g2{index(maker.engine()), index(maker.engine()), index(maker.engine())};
      const test::Vector x = reference.g(g1);
      const test::Vector y = reference.g(g2);
      const double cosine = test::dot_product(x, y) / (test::norm(x) * test::norm(y));
      if (g1 == Miller_Index{} || g2 == Miller_Index{} || std::fabs(cosine) > 0.99) {
        continue;
      }
      ++pairs;
      EXPECT_TRUE(test::near(reciprocal_length(*metric, g1), test::norm(x), 1e-12));
      EXPECT_TRUE(test::near(interplanar_angle(*metric, g1, g2), reference.angle(g1, g2), 0,
                             angle_tolerance));

      const Spot_Pair_Readout readout = read_spot_pair(*metric, camera, g1, g2);
      EXPECT_TRUE(test::near(readout.radius_ratio, test::norm(y) / test::norm(x), 1e-12));
      EXPECT_TRUE(test::near(readout.angle, reference.angle(g1, g2), 0, angle_tolerance));

      // The zone: the direction along x cross y, its components on a, b, c found with the
      // reciprocal vectors, scaled to whole numbers and reduced.
      const test::Vector normal = test::cross_product(x, y);
      const double volume =
          test::dot_product(reference.a, test::cross_product(reference.b, reference.c));
      const Zone_Axis expected = lowest_terms(
          {static_cast<int>(std::lround(test::dot_product(normal, reference.a_star) * volume)),
           static_cast<int>(std::lround(test::dot_product(normal, reference.b_star) * volume)),
           static_cast<int>(std::lround(test::dot_product(normal, reference.c_star) * volume))});
      ASSERT_TRUE(readout.zone.has_value());
      EXPECT_EQ(*readout.zone, expected);
      // Both reflections lie in it, and it runs along the Cartesian normal, not against it.
      EXPECT_EQ(zone_product(g1, expected), 0);
      EXPECT_EQ(zone_product(g2, expected), 0);
      EXPECT_GT(test::dot_product(reference.t(*readout.zone), normal), 0);
    }
  }
  EXPECT_GT(pairs, cells_per_system * pairs_per_cell / 2);
}

INSTANTIATE_TEST_SUITE_P(
    RandomCells, Metric_Against_Cartesian,
    ::testing::Values(Random_System{"Triclinic", &test::Cell_Maker::triclinic},
                      Random_System{"Monoclinic", &test::Cell_Maker::monoclinic},
                      Random_System{"Hexagonal", &test::Cell_Maker::hexagonal},
                      Random_System{"Rhombohedral", &test::Cell_Maker::rhombohedral}),
    test::Row_Name{});

// Angles near 0 and 180 degrees come from the cross product, not an arc cosine.
TEST(Interplanar_Angle, StaysExactNearCollinear) {
  const Unit_Cell cubic{0.4, 0.4, 0.4, 90, 90, 90};
  const Reciprocal_Metric metric = reciprocal_metric(cubic).value();
  // tan(angle) = 1 / 1000 between (1000 1 0) and (1 0 0).
  const double expected = std::atan(1.0 / 1000) * 180 / std::numbers::pi;
  EXPECT_TRUE(test::near(interplanar_angle(metric, {1000, 1, 0}, {1, 0, 0}), expected, 1e-13));
  EXPECT_TRUE(
      test::near(interplanar_angle(metric, {1000, 1, 0}, {-1, 0, 0}), 180 - expected, 1e-13));
  EXPECT_EQ(interplanar_angle(metric, {2, 0, 0}, {1, 0, 0}), 0);
  EXPECT_TRUE(std::isnan(interplanar_angle(metric, {0, 0, 0}, {1, 0, 0})));
}

TEST(Reciprocal_Metric, VolumeAndInverse) {
  const Unit_Cell cell{0.5, 0.7, 0.9, 75, 100, 110};
  const Reciprocal_Metric metric = reciprocal_metric(cell).value();
  const test::Cartesian_Cell reference(cell);
  EXPECT_TRUE(test::near(
      metric.volume, test::dot_product(reference.a, test::cross_product(reference.b, reference.c)),
      1e-13));
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double product = 0;
      for (int n = 0; n < 3; ++n) {
        product += metric.direct[i][n] * metric.reciprocal[n][j];
      }
      EXPECT_TRUE(test::near(product, i == j ? 1.0 : 0.0, 0, 1e-13));
    }
  }
}

struct Refused_Cell {
  std::string name;
  Unit_Cell cell;
};

class Reciprocal_Metric_Refuses : public ::testing::TestWithParam<Refused_Cell> {};

TEST_P(Reciprocal_Metric_Refuses, CellsThatAreNoCells) {
  EXPECT_FALSE(reciprocal_metric(GetParam().cell).ok());
}

INSTANTIATE_TEST_SUITE_P(Cells, Reciprocal_Metric_Refuses,
                         ::testing::Values(Refused_Cell{"ZeroLength", {0, 1, 1, 90, 90, 90}},
                                           Refused_Cell{"NegativeLength", {1, -1, 1, 90, 90, 90}},
                                           Refused_Cell{"NotFinite",
                                                        {1, 1, std::nan(""), 90, 90, 90}},
                                           Refused_Cell{"FlatAngles", {1, 1, 1, 120, 120, 120}},
                                           Refused_Cell{"AngleSum", {1, 1, 1, 30, 40, 70}}),
                         test::Row_Name{});

struct Cell_Row {
  const char* name;
  Unit_Cell cell;
  bool noise_only = true;  // every component the pass snaps is rounding noise
};

class Metric_Spacing : public ::testing::TestWithParam<Cell_Row> {};

// Every reflection up to order 5 of the cell: the metric's d against the pass's.
void expect_spacings_of_the_pass(const Reciprocal_Metric& metric, const Cell_Geometry& geometry) {
  for (int h = -5; h <= 5; ++h) {
    for (int k = -5; k <= 5; ++k) {
      for (int l = -5; l <= 5; ++l) {
        const Miller_Index g{h, k, l};
        ASSERT_EQ(plane_spacing(metric, g), plane_spacing(geometry, h, k, l)) << h << k << l;
        ASSERT_EQ(read_spot(metric, Camera_Setting{geometry.wavelength, 1}, g).spacing,
                  plane_spacing(geometry, h, k, l))
            << h << k << l;
      }
    }
  }
}

// The readout's d and the computed pattern's d of a reflection are one number; the metric of the
// pass's wavelength agrees besides where the pass snaps a component that is more than noise.
TEST_P(Metric_Spacing, IsThePatternsSpacingToTheLastBit) {
  const Unit_Cell& cell = GetParam().cell;
  for (const double voltage : {100.0, 300.0}) {
    const Cell_Geometry geometry = make_cell_geometry(cell, {0, 0, 1}, voltage);
    const Result<Reciprocal_Metric> of_pass = reciprocal_metric(cell, geometry.wavelength);
    ASSERT_TRUE(of_pass);
    expect_spacings_of_the_pass(*of_pass, geometry);
    if (GetParam().noise_only) {
      const Result<Reciprocal_Metric> metric = reciprocal_metric(cell);
      ASSERT_TRUE(metric);
      expect_spacings_of_the_pass(*metric, geometry);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cells, Metric_Spacing,
    ::testing::Values(Cell_Row{"Triclinic", {1, 1, 1, 60, 70, 80}},
                      Cell_Row{"TriclinicObtuse", {0.41, 0.52, 0.63, 70, 80, 100}},
                      Cell_Row{"Monoclinic", {0.5, 0.6, 0.7, 90, 110, 90}},
                      Cell_Row{"Orthorhombic", {0.4, 0.5, 0.6, 90, 90, 90}},
                      Cell_Row{"Rhombohedral", {0.5, 0.5, 0.5, 70, 70, 70}},
                      Cell_Row{"Hexagonal", {0.3, 0.3, 0.5, 90, 90, 120}},
                      Cell_Row{"Silicon", {0.5431, 0.5431, 0.5431, 90, 90, 90}},
                      // c cos(beta) is about 1e-7 nm, below a thousandth of the wavelength.
                      Cell_Row{"BetaAHairFromRight", {0.5, 0.6, 0.7, 90, 90.00001, 90}, false}),
    test::Row_Name());

}  // namespace
}  // namespace orlenta
