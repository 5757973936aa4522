#include "tilt/stereogram.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <numbers>

#include "crystal/crystal_catalogue.h"
#include "support/table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

constexpr double tolerance = 1e-9;
const double rad = std::numbers::pi / 180;

// A unit direction at rho from +z and azimuth psi, degrees.
Eigen::Vector3d direction(double rho, double psi) {
  return {std::sin(rho * rad) * std::cos(psi * rad), std::sin(rho * rad) * std::sin(psi * rad),
          std::cos(rho * rad)};
}

// The direction a plane point stands for: the inverse of the projection from -z.
Eigen::Vector3d unprojected(const Plane_Point& p) {
  const double r2 = p.x * p.x + p.y * p.y;
  return Eigen::Vector3d(2 * p.x, 2 * p.y, 1 - r2) / (1 + r2);
}

struct Projection_Row {
  const char* name;
  double rho;
  double psi;
};

class Projection : public testing::TestWithParam<Projection_Row> {};

// r = tan(rho / 2) along the azimuth.
TEST_P(Projection, LiesAtTheHalfAngleTangent) {
  const Projection_Row& row = GetParam();
  const Plane_Point p = project_direction(3 * direction(row.rho, row.psi));
  const double r = std::tan(row.rho * rad / 2);
  EXPECT_NEAR(p.x, r * std::cos(row.psi * rad), tolerance);
  EXPECT_NEAR(p.y, r * std::sin(row.psi * rad), tolerance);
}

INSTANTIATE_TEST_SUITE_P(Stereogram, Projection,
                         testing::Values(Projection_Row{"beam", 0, 0},
                                         Projection_Row{"rho45_psi30", 45, 30},
                                         Projection_Row{"primitive_psi120", 90, 120},
                                         Projection_Row{"far_side", 150, -60}),
                         test::Row_Name{});

struct Circle_Row {
  const char* name;
  Eigen::Vector3d normal;
  double offset;  // degrees
  bool visible;   // some of it on the near hemisphere
  bool whole;     // all of it: a closed circle
};

class Circle : public testing::TestWithParam<Circle_Row> {};

// Every point stands for a near-side direction on the circle d . n = sin(offset); the image
// of such a circle is the circle of centre m / (n_z + s) and radius cos(offset) / |n_z + s|
// (m = (n_x, n_y), s = sin offset), or the line m . p = s where n_z + s = 0; an arc ends on
// the primitive circle.
TEST_P(Circle, ProjectsOntoTheCircleOfItsFormula) {
  const Circle_Row& row = GetParam();
  const Plane_Path path = circle_path(row.normal, row.offset, stereogram_arc_samples);
  ASSERT_EQ(path.empty(), !row.visible);
  if (!row.visible) {
    return;
  }
  EXPECT_EQ(path.size(), static_cast<std::size_t>(stereogram_arc_samples));
  const Eigen::Vector3d n = row.normal.normalized();
  const double s = std::sin(row.offset * rad);
  const double denominator = n.z() + s;
  for (const Plane_Point& p : path) {
    const Eigen::Vector3d d = unprojected(p);
    EXPECT_NEAR(d.dot(n), s, 1e-9);
    EXPECT_GE(d.z(), -1e-9);
    if (std::fabs(denominator) > 1e-6) {
      EXPECT_NEAR(std::hypot(p.x - n.x() / denominator, p.y - n.y() / denominator),
                  std::cos(row.offset * rad) / std::fabs(denominator), 1e-9);
    } else {
      EXPECT_NEAR(n.x() * p.x + n.y() * p.y, s, 1e-9);
    }
  }
  const double first_r = std::hypot(path.front().x, path.front().y);
  const double last_r = std::hypot(path.back().x, path.back().y);
  if (row.whole) {
    EXPECT_NEAR(path.front().x, path.back().x, 1e-9);
    EXPECT_NEAR(path.front().y, path.back().y, 1e-9);
  } else {
    EXPECT_NEAR(first_r, 1, 1e-9);
    EXPECT_NEAR(last_r, 1, 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stereogram, Circle,
    testing::Values(Circle_Row{"primitive", {0, 0, 1}, 0, true, true},
                    Circle_Row{"latitude_30", {0, 0, 1}, 30, true, true},
                    Circle_Row{"far_latitude", {0, 0, 1}, -30, false, false},
                    Circle_Row{"great_circle_through_beam", {1, 0, 0}, 0, true, false},
                    Circle_Row{"inclined_great_circle", {1, 0, 1}, 0, true, false},
                    Circle_Row{"band_edge", {0, 1, 0.3}, 5, true, false},
                    Circle_Row{"small_circle_off_the_beam", {1, 1, 3}, 70, true, true},
                    Circle_Row{"small_circle_beyond_the_edge", {1, 0, -3}, 30, false, false}),
    test::Row_Name{});

Tilt_Query cubic_query() {
  Tilt_Query query;
  query.crystal.cell = {0.4, 0.4, 0.4, 90, 90, 90};
  query.crystal.system_no = system_code::cubic;
  query.crystal.bravais = lattice_code::primitive;
  query.zone = {0, 0, 1};
  query.spot = {1, 0, 0};
  query.spot_angle_deg = 0;
  return query;
}

// Cubic [0 0 1] with (1 0 0) on +x, the holder at zero with phi = 0: every direction's pole
// is its own unit vector projected, the angles those of a turn about +x then +y:
// R_x(alpha) R_y(beta) t = z gives sin(alpha) = t_y, tan(beta) = -t_x / t_z.
TEST(Stereogram, CubicPolesLieWhereTheirDirectionsProject) {
  const Result<Stereogram> picture = stereogram(cubic_query(), {});
  ASSERT_TRUE(picture) << picture.error();
  ASSERT_FALSE(picture->poles.empty());
  EXPECT_EQ(picture->poles.front().zone, (Zone_Axis{0, 0, 1}));
  int near_side = 0;
  for (int u = -3; u <= 3; ++u) {
    for (int v = -3; v <= 3; ++v) {
      for (int w = 0; w <= 3; ++w) {
        near_side += std::gcd(std::gcd(std::abs(u), std::abs(v)), w) == 1 ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(static_cast<int>(picture->poles.size()), near_side);
  for (const Stereogram_Pole& pole : picture->poles) {
    const Eigen::Vector3d t = Eigen::Vector3d(pole.zone.u, pole.zone.v, pole.zone.w).normalized();
    const double r = std::tan(std::acos(t.z()) / 2);
    const double psi = std::atan2(t.y(), t.x());
    EXPECT_NEAR(pole.at.x, r * std::cos(psi), tolerance);
    EXPECT_NEAR(pole.at.y, r * std::sin(psi), tolerance);
    EXPECT_NEAR(pole.angle_deg, std::acos(t.z()) / rad, 1e-9);
    const double alpha = std::asin(t.y()) / rad;
    const double beta = std::atan2(-t.x(), t.z()) / rad;
    EXPECT_NEAR(pole.angles.alpha_deg, alpha, 1e-9);
    EXPECT_NEAR(pole.angles.beta_deg, beta, 1e-9);
    EXPECT_EQ(pole.reachable, std::fabs(alpha) <= 40 + 1e-9 && std::fabs(beta) <= 30 + 1e-9);
  }
}

// The holder's edge starts at (-40, -30) and turns at the corners; each corner is the
// direction R(alpha, beta)^T z = (-cos a sin b, sin a, cos a cos b), here at alpha = beta = 0.
TEST(Stereogram, ReachEdgeRunsThroughTheCornersOfTheLimits) {
  const Result<Stereogram> picture = stereogram(cubic_query(), {});
  ASSERT_TRUE(picture) << picture.error();
  const Plane_Path& edge = picture->reachable;
  ASSERT_EQ(edge.size(), static_cast<std::size_t>(4 * (stereogram_arc_samples - 1) + 1));
  const double corners[][2] = {{-40, -30}, {40, -30}, {40, 30}, {-40, 30}, {-40, -30}};
  for (int i = 0; i < 5; ++i) {
    const double a = corners[i][0] * rad;
    const double b = corners[i][1] * rad;
    const Eigen::Vector3d d(-std::cos(a) * std::sin(b), std::sin(a), std::cos(a) * std::cos(b));
    const Plane_Point& p = edge[static_cast<std::size_t>(i * (stereogram_arc_samples - 1))];
    EXPECT_NEAR(p.x, d.x() / (1 + d.z()), tolerance) << i;
    EXPECT_NEAR(p.y, d.y() / (1 + d.z()), tolerance) << i;
  }
}

// Face-centred cubic: {1 1 1} first, then {2 0 0}; theta_B = asin(lambda sqrt(h^2 + k^2 + l^2)
// / (2 a)); the (1 0 0)-type trace of the unturned cube is the line x = 0 for (2 0 0).
TEST(Stereogram, LowIndexBandsComeWidestFirstWithTheirBraggAngles) {
  Tilt_Query query = cubic_query();
  query.crystal.bravais = lattice_code::face_centred;
  const double lambda = 0.0025;
  const std::vector<Band_Reflection> bands = low_index_reflections(query.crystal, lambda, 2, 7);
  const Miller_Index expected[] = {{1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {1, -1, -1},
                                   {2, 0, 0}, {0, 2, 0},  {0, 0, 2}};
  ASSERT_EQ(bands.size(), std::size(expected));
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const Miller_Index& g = expected[i];
    EXPECT_EQ(bands[i].reflection, g) << i;
    EXPECT_NEAR(bands[i].bragg_deg,
                std::asin(lambda * std::sqrt(g.h * g.h + g.k * g.k + g.l * g.l) / (2 * 0.4)) / rad,
                1e-12);
  }
  const Result<Stereogram> picture = stereogram(query, bands);
  ASSERT_TRUE(picture) << picture.error();
  ASSERT_EQ(picture->bands.size(), bands.size());
  const Stereogram_Band& band_200 = picture->bands[4];
  for (const Plane_Point& p : band_200.trace) {
    EXPECT_NEAR(p.x, 0, tolerance);
  }
  const double s = std::sin(bands[4].bragg_deg * rad);
  for (const Plane_Point& p : band_200.edge_plus) {
    EXPECT_NEAR(unprojected(p).x(), s, 1e-9);
  }
  for (const Plane_Point& p : band_200.edge_minus) {
    EXPECT_NEAR(unprojected(p).x(), -s, 1e-9);
  }
}

// The current zone stays at the centre at any holder angles: at alpha0 = 20 (phi = 0) [0 -1 1]
// lies 45 degrees off, and reaching it from zero is a turn about +x to 20 - 45 = -25 degrees.
TEST(Stereogram, CurrentZoneStaysAtTheCentreAtAnyHolderAngles) {
  Tilt_Query query = cubic_query();
  query.current = {20, 0};
  const Result<Stereogram> picture = stereogram(query, {});
  ASSERT_TRUE(picture) << picture.error();
  const Stereogram_Pole& centre = picture->poles.front();
  EXPECT_EQ(centre.zone, (Zone_Axis{0, 0, 1}));
  EXPECT_NEAR(centre.at.x, 0, tolerance);
  EXPECT_NEAR(centre.at.y, 0, tolerance);
  EXPECT_EQ(centre.angles.alpha_deg, 20);
  int found = 0;
  for (const Stereogram_Pole& pole : picture->poles) {
    if (pole.zone == Zone_Axis{0, -1, 1}) {
      ++found;
      EXPECT_NEAR(pole.angle_deg, 45, 1e-9);
      EXPECT_NEAR(pole.angles.alpha_deg, -25, 1e-9);
      EXPECT_NEAR(pole.angles.beta_deg, 0, 1e-9);
      EXPECT_TRUE(pole.reachable);
      EXPECT_NEAR(pole.at.y, -std::tan(22.5 * rad), tolerance);
    }
  }
  EXPECT_EQ(found, 1);
}

TEST(Stereogram, RefusesWhatTheListingRefuses) {
  Tilt_Query query = cubic_query();
  query.spot = {0, 0, 1};
  EXPECT_FALSE(stereogram(query, {}));
}

}  // namespace
}  // namespace orlenta
