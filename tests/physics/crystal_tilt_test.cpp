// The tilted pattern, the Laue circle and the Kikuchi lines, against geometry worked out here.
#include "physics/crystal_tilt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

#include "base/units.h"
#include "cartesian_cell.h"
#include "physics/cell_geometry.h"
#include "physics/compute_pattern.h"
#include "physics/kikuchi_lines.h"
#include "request_builder.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using test::Vector;

constexpr double pi = std::numbers::pi;

// A right-handed turn of v about the unit axis by `deg`, by Rodrigues' formula.
Vector turn_about(const Vector& axis, double deg, const Vector& v) {
  const double t = deg * pi / 180;
  const Vector k_cross_v = test::cross_product(axis, v);
  const double k_dot_v = test::dot_product(axis, v);
  Vector out{};
  for (int i = 0; i < 3; ++i) {
    out[i] =
        v[i] * std::cos(t) + k_cross_v[i] * std::sin(t) + axis[i] * k_dot_v * (1 - std::cos(t));
  }
  return out;
}

// The crystal turned about the pattern's x axis, then about its y axis.
Vector tilted(const Crystal_Tilt& tilt, const Vector& v) {
  return turn_about({0, 1, 0}, tilt.y_deg, turn_about({1, 0, 0}, tilt.x_deg, v));
}

// Cells whose zone [0 0 1] lies along c = +z already, so that the pattern frame is the
// Cartesian frame of the cell: a along +x.
struct Tilted_Case {
  const char* name;
  test::Request_Builder request;
  Crystal_Tilt tilt;
};

class Tilted_Pattern : public ::testing::TestWithParam<Tilted_Case> {};

TEST_P(Tilted_Pattern, SpotsAreTheTurnedLatticeNearTheZeroPlane) {
  Pattern_Request request = GetParam().request.build();
  request.tilt = GetParam().tilt;
  const Pattern_Computation pass = compute_pattern(request);
  ASSERT_EQ(pass.result.failure, "");

  const test::Cartesian_Cell cell(request.cell);
  const double lambda = pass.geometry.wavelength;
  const double mean =
      lambda * (test::norm(cell.a_star) + test::norm(cell.b_star) + test::norm(cell.c_star)) / 3;
  const double threshold = mean * request.deviation;
  const double camera_mm = request.camera_length_m * 1000;
  std::map<std::tuple<int, int, int>, Vector> expected;  // x, y mm and weight
  const int n = static_cast<int>(request.order);
  for (int h = -n; h <= n; ++h) {
    for (int k = -n; k <= n; ++k) {
      for (int l = -n; l <= n; ++l) {
        const Vector g = tilted(request.tilt, cell.g({h, k, l}));
        const double z = lambda * g[2];
        if (std::fabs(z) < threshold) {
          expected[{h, k, l}] = {lambda * g[0] * camera_mm, lambda * g[1] * camera_mm,
                                 (threshold - z) / threshold};
        }
      }
    }
  }
  ASSERT_EQ(pass.result.indices_all.size(), expected.size());
  for (std::size_t row = 0; row < pass.result.indices_all.size(); ++row) {
    const Grid_Position& p = pass.result.indices_all[row];
    const auto found = expected.find({p.i - n, p.j - n, p.m - n});
    ASSERT_NE(found, expected.end()) << p.i - n << " " << p.j - n << " " << p.m - n;
    const Spot& spot = pass.result.diff_spot_all[row];
    EXPECT_NEAR(spot.x, found->second[0], 1e-9);
    EXPECT_NEAR(spot.y, found->second[1], 1e-9);
    EXPECT_NEAR(spot.weight, found->second[2], 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cells, Tilted_Pattern,
    ::testing::Values(
        Tilted_Case{"CubicAboutY", test::request().cubic(0.4).zone(0, 0, 1).voltage(200), {0, 3}},
        Tilted_Case{"CubicBothWays", test::request().cubic(0.4).zone(0, 0, 1), {-2.5, 1.5}},
        Tilted_Case{"HexagonalAboutX", test::request().hexagonal(0.3, 0.5).zone(0, 0, 1), {4, 0}},
        Tilted_Case{"OrthorhombicSmallDeviation",
                    test::request()
                        .system(system_code::orthorhombic)
                        .cell({0.3, 0.5, 0.7, 90, 90, 90})
                        .zone(0, 0, 1)
                        .deviation(0.02),
                    {-1, -2}}),
    test::Row_Name());

TEST(Tilted_Pattern, TiltBeyondItsRangeIsRefused) {
  for (const Crystal_Tilt tilt :
       {Crystal_Tilt{46, 0}, Crystal_Tilt{0, -46}, Crystal_Tilt{std::nan(""), 0}}) {
    Pattern_Request request = test::request().cubic(0.4).build();
    request.tilt = tilt;
    const Pattern_Computation pass = compute_pattern(request);
    EXPECT_EQ(pass.result.failure, "Crystal tilts must lie within 45 degrees of 0");
    EXPECT_TRUE(pass.result.diff_spot_all.empty());
  }
}

// The Laue circle: every point, lifted back onto the tilted zero layer, lies on the Ewald
// sphere, and the circle runs through the direct beam.
TEST(Laue_Circle, LiesOnTheEwaldSphereAndTheZeroLayer) {
  for (const Crystal_Tilt tilt : {Crystal_Tilt{0, 2}, Crystal_Tilt{-3, 1}, Crystal_Tilt{10, 0}}) {
    const double camera_mm = 800;
    const std::vector<Screen_Point> circle = laue_circle(tilt, 0.8, 72);
    ASSERT_EQ(circle.size(), 73U);
    EXPECT_EQ(circle.front(), circle.back());
    const Vector n = tilted(tilt, {0, 0, 1});
    double nearest = 1e9;
    for (const Screen_Point& p : circle) {
      const double x = p.x / camera_mm;
      const double y = p.y / camera_mm;
      const double z = -(n[0] * x + n[1] * y) / n[2];
      EXPECT_NEAR(x * x + y * y + (z - 1) * (z - 1), 1.0, 1e-12);
      nearest = std::min(nearest, std::hypot(p.x, p.y));
    }
    EXPECT_LT(nearest, camera_mm * 0.1);
  }
  EXPECT_TRUE(laue_circle({0, 0}, 1, 72).empty());
}

// Kikuchi lines of the cubic [0 0 1] zone (a = 0.4 nm, 200 kV, L = 1 m): each pair straddles
// its plane's trace by R_g / 2 = lambda L |g| / 2, and the trace moves as the crystal tilts: a
// turn by d about y moves that of (1 0 0) to x = -L tan d, one about x that of (0 1 0) to
// y = L tan d.
struct Kikuchi_Case {
  const char* name;
  Reflection g;
  Crystal_Tilt tilt;
  Vector trace_foot;  // mm, as the case states; [2] unused
};

class Kikuchi_Lines : public ::testing::TestWithParam<Kikuchi_Case> {};

TEST_P(Kikuchi_Lines, StraddleTheTraceByHalfRg) {
  const Pattern_Request request = test::request().cubic(0.4).zone(0, 0, 1).voltage(200).build();
  const Cell_Geometry geometry = make_cell_geometry(request.cell, request.zone, request.voltage_kv);
  const Kikuchi_Case& c = GetParam();
  const std::optional<Kikuchi_Pair> pair = kikuchi_pair(geometry, c.tilt, c.g, 1.0);
  ASSERT_TRUE(pair.has_value());
  const test::Cartesian_Cell cell(request.cell);
  const double r_g = geometry.wavelength * test::norm(cell.g({c.g.h, c.g.k, c.g.l})) * 1000;
  EXPECT_NEAR(pair->trace.point.x, c.trace_foot[0], 1e-9);
  EXPECT_NEAR(pair->trace.point.y, c.trace_foot[1], 1e-9);
  // Each line runs parallel to the trace, R_g / 2 from it on either side.
  const Screen_Point d = pair->trace.direction;
  for (std::size_t side = 0; side < 2; ++side) {
    const Screen_Line& line = pair->lines[side];
    EXPECT_NEAR(line.direction.x * d.y - line.direction.y * d.x, 0.0, 1e-12);
    const double across =
        (line.point.x - pair->trace.point.x) * -d.y + (line.point.y - pair->trace.point.y) * d.x;
    EXPECT_NEAR(std::fabs(across), r_g / 2, 1e-9);
  }
  const double between = (pair->lines[1].point.x - pair->lines[0].point.x) * -d.y +
                         (pair->lines[1].point.y - pair->lines[0].point.y) * d.x;
  EXPECT_NEAR(std::fabs(between), r_g, 1e-9);
}

double tan_deg(double deg) {
  return std::tan(deg * pi / 180);
}

INSTANTIATE_TEST_SUITE_P(
    Cubic001, Kikuchi_Lines,
    ::testing::Values(
        Kikuchi_Case{"Plane100OnZone", {1, 0, 0}, {0, 0}, {0, 0, 0}},
        Kikuchi_Case{"Plane220OnZone", {2, 2, 0}, {0, 0}, {0, 0, 0}},
        Kikuchi_Case{"Plane100TiltedAboutY", {1, 0, 0}, {0, 1}, {-1000 * tan_deg(1), 0, 0}},
        Kikuchi_Case{"Plane100TiltedBack", {1, 0, 0}, {0, -0.5}, {1000 * tan_deg(0.5), 0, 0}},
        Kikuchi_Case{"Plane010TiltedAboutX", {0, 1, 0}, {1.5, 0}, {0, 1000 * tan_deg(1.5), 0}},
        // The trace of (1 0 0) keeps its place under a turn about its own normal.
        Kikuchi_Case{"Plane100TiltedAboutX", {1, 0, 0}, {2, 0}, {0, 0, 0}}),
    test::Row_Name());

TEST(Kikuchi_Lines, ReflectionsAreTheAllowedLowIndexOnes) {
  struct Case {
    Whole lattice;
    std::size_t count;  // one of each g and -g up to twice the shortest allowed |g|
    Reflection first;
  };
  // Primitive: {100}, {110}, {111}, {200} (3 + 6 + 4 + 3); body-centred: {110}, {200}, {211},
  // {220} (6 + 3 + 12 + 6); face-centred: {111}, {200}, {220}, {311}, {222} (4 + 3 + 6 + 12 + 4).
  for (const Case& c : {Case{lattice_code::primitive, 16, {0, 0, 1}},
                        Case{lattice_code::body_centred, 27, {0, 1, -1}},
                        Case{lattice_code::face_centred, 29, {1, -1, -1}}}) {
    const Pattern_Request request = test::request().cubic(0.4, c.lattice).zone(0, 0, 1).build();
    const Cell_Geometry geometry =
        make_cell_geometry(request.cell, request.zone, request.voltage_kv);
    const std::vector<Reflection> found = kikuchi_reflections(geometry, 5, c.lattice);
    EXPECT_EQ(found.size(), c.count) << c.lattice;
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), c.first) << c.lattice;
  }
}

TEST(Kikuchi_Lines, AreClippedToThePlot) {
  struct Case {
    const char* name;
    Screen_Line line;
    std::optional<Screen_Segment> clipped;
  };
  const Case cases[] = {
      {"Vertical", {{1, 0}, {0, 1}}, Screen_Segment{{1, -2}, {1, 2}}},
      {"Diagonal", {{0, 0}, {std::sqrt(0.5), std::sqrt(0.5)}}, Screen_Segment{{-2, -2}, {2, 2}}},
      {"Outside", {{3, 0}, {0, 1}}, std::nullopt},
      {"AlongTheEdge", {{-2, 0}, {0, 1}}, Screen_Segment{{-2, -2}, {-2, 2}}},
      {"ThroughACorner", {{0, 4}, {std::sqrt(0.5), -std::sqrt(0.5)}}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<Screen_Segment> got = clip_to_square(c.line, -2, 2);
    ASSERT_EQ(got.has_value(), c.clipped.has_value()) << c.name;
    if (got) {
      EXPECT_NEAR(got->from.x, c.clipped->from.x, 1e-12) << c.name;
      EXPECT_NEAR(got->from.y, c.clipped->from.y, 1e-12) << c.name;
      EXPECT_NEAR(got->to.x, c.clipped->to.x, 1e-12) << c.name;
      EXPECT_NEAR(got->to.y, c.clipped->to.y, 1e-12) << c.name;
    }
  }
}

}  // namespace
}  // namespace orlenta
