#include "tilt/zone_targets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "approx.h"
#include "indexing/measured_spots.h"
#include "indexing/zone_identification.h"
#include "physics/electron_wavelength.h"
#include "table_rows.h"
#include "tilt/direction_family.h"
#include "tilt_geometry.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

using test::Cartesian_Cell;
using test::Matrix;
using test::near;
using test::norm;
using test::Seen;
using test::Test_Holder;
using test::times;
using test::Vector;

// Angles to 1e-9 degrees: the reported and the hand-worked values differ by rounding only.
constexpr double angle_tolerance = 1e-9;
// Every reported zone must lie this close to the beam once the holder is at its angles.
constexpr double beam_tolerance_deg = 0.01;

Indexing_Crystal primitive_crystal(const Unit_Cell& cell, Whole system) {
  Indexing_Crystal crystal;
  crystal.cell = cell;
  crystal.system_no = system;
  crystal.bravais = lattice_code::primitive;
  return crystal;
}

const double deg_per_rad = 180 / std::numbers::pi;

// The holder's signs, limits (degrees) and current angles.
struct Holder_Row {
  int alpha_sign = 1;
  int beta_sign = 1;
  double alpha_limit = 40;
  double beta_limit = 30;
  Holder_Angles current;
};

struct Closed_Form_Row {
  const char* name;
  Indexing_Crystal crystal;
  Seen seen;
  Holder_Row holder;
  Zone_Axis target;
  Holder_Angles expected;
  double angle;  // between the zones
};

// With phi = 0 the alpha axis is +x and the beta axis +y. Cubic [0 0 1] with (1 0 0) on +x
// puts the crystal's axes on the screen's. [0 1 1]: a right-handed turn by 45 degrees about +x
// takes (0, 1, 1) to (0, 0, sqrt 2). [1 0 1]: -45 degrees about +y. [1 1 1]: first about +y by
// -45 degrees to (0, 1, sqrt 2) / sqrt 3, then about +x by atan(1 / sqrt 2) = 35.26 degrees.
// Hexagonal [0 0 0 1] with (0 1 0) = b* on +y (a1 on +x): [2 -1 -1 0] = a1 needs -90 degrees
// about +y; from beta = 45 (times the sign) that is beta = -45.
const double alpha_111 = std::atan(1 / std::sqrt(2.0)) * deg_per_rad;
const double angle_111 = std::acos(1 / std::sqrt(3.0)) * deg_per_rad;
const Seen cubic_001{{0, 0, 1}, {1, 0, 0}, 0};
const Seen hex_0001{{0, 0, 1}, {0, 1, 0}, 90};
const Indexing_Crystal cubic = primitive_crystal({0.4, 0.4, 0.4, 90, 90, 90}, system_code::cubic);
const Indexing_Crystal hexagonal =
    primitive_crystal({0.3, 0.3, 0.5, 90, 90, 120}, system_code::hexagonal);
const std::vector<Closed_Form_Row> closed_form_rows = {
    {"Cubic011", cubic, cubic_001, {1, 1, 50, 30, {}}, {0, 1, 1}, {45, 0}, 45},
    {"Cubic011NegAlpha", cubic, cubic_001, {-1, 1, 50, 30, {}}, {0, 1, 1}, {-45, 0}, 45},
    {"Cubic101", cubic, cubic_001, {1, 1, 40, 50, {}}, {1, 0, 1}, {0, -45}, 45},
    {"Cubic101NegBeta", cubic, cubic_001, {1, -1, 40, 50, {}}, {1, 0, 1}, {0, 45}, 45},
    {"Cubic111", cubic, cubic_001, {1, 1, 40, 50, {}}, {1, 1, 1}, {alpha_111, -45}, angle_111},
    {"Cubic111Neg", cubic, cubic_001, {-1, -1, 40, 50, {}}, {1, 1, 1}, {-alpha_111, 45}, angle_111},
    {"Hex2110", hexagonal, hex_0001, {1, 1, 40, 50, {0, 45}}, {1, 0, 0}, {0, -45}, 90},
    {"Hex2110NegBeta", hexagonal, hex_0001, {1, -1, 40, 50, {0, -45}}, {1, 0, 0}, {0, 45}, 90},
};

Tilt_Query query_of(const Closed_Form_Row& row) {
  Tilt_Query query;
  query.crystal = row.crystal;
  query.zone = row.seen.zone;
  query.spot = row.seen.spot;
  query.spot_angle_deg = row.seen.spot_angle;
  query.current = row.holder.current;
  query.profile.alpha_sign = row.holder.alpha_sign;
  query.profile.beta_sign = row.holder.beta_sign;
  query.profile.alpha_limit_deg = row.holder.alpha_limit;
  query.profile.beta_limit_deg = row.holder.beta_limit;
  return query;
}

class Closed_Form : public ::testing::TestWithParam<Closed_Form_Row> {};

TEST_P(Closed_Form, TargetHasTheHandWorkedAngles) {
  const Closed_Form_Row& row = GetParam();
  const Result<Target_Answer> answer = zone_target(query_of(row), row.target);
  ASSERT_TRUE(answer) << answer.error();
  ASSERT_TRUE(answer->target) << answer->reason;
  EXPECT_TRUE(near(answer->target->angles.alpha_deg, row.expected.alpha_deg, 0, angle_tolerance));
  EXPECT_TRUE(near(answer->target->angles.beta_deg, row.expected.beta_deg, 0, angle_tolerance));
  EXPECT_TRUE(near(answer->target->angle_deg, row.angle, 0, angle_tolerance));

  // The list has it too, with the same angles, and starts with the zone on the beam now.
  const Result<std::vector<Tilt_Target>> listed = reachable_zones(query_of(row));
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->front().zone, row.seen.zone);
  EXPECT_EQ(listed->front().angle_deg, 0);
  const auto found = std::ranges::find(*listed, row.target, &Tilt_Target::zone);
  ASSERT_NE(found, listed->end());
  EXPECT_TRUE(near(found->angles.alpha_deg, row.expected.alpha_deg, 0, angle_tolerance));
  EXPECT_TRUE(near(found->angles.beta_deg, row.expected.beta_deg, 0, angle_tolerance));
}

INSTANTIATE_TEST_SUITE_P(Tilt, Closed_Form, ::testing::ValuesIn(closed_form_rows),
                         test::Row_Name{});

TEST(Tilt_Target, BeyondTheLimitsGivesTheAnglesItWouldNeed) {
  Closed_Form_Row row = closed_form_rows.front();
  row.holder.alpha_limit = 40;
  const Result<Target_Answer> answer = zone_target(query_of(row), {0, 2, 2});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_FALSE(answer->target);
  EXPECT_EQ(answer->reason,
            "[0 1 1] lies 45.00 degrees from the current zone and needs alpha 45.00, beta 0.00 "
            "degrees: beyond the alpha limit of 40.00 degrees");
  // The zone's opposite sense lies behind the specimen.
  EXPECT_FALSE(zone_target(query_of(row), {0, 0, -1})->target);
}

TEST(Tilt_Target, RefusesWhatGivesNoOrientationOrNoHolder) {
  const Tilt_Query good = query_of(closed_form_rows.front());
  const std::vector<std::pair<std::string, std::function<void(Tilt_Query&)>>> spoils = {
      {"zero zone", [](Tilt_Query& q) { q.zone = {}; }},
      {"spot off the zone",
       [](Tilt_Query& q) {
         q.spot = {1, 0, 1};
       }},
      {"zero spot", [](Tilt_Query& q) { q.spot = {}; }},
      {"limit beyond 90", [](Tilt_Query& q) { q.profile.beta_limit_deg = 91; }},
      {"sign 0", [](Tilt_Query& q) { q.profile.alpha_sign = 0; }},
      {"current beyond the limit", [](Tilt_Query& q) { q.current.beta_deg = 31; }},
      {"no cell", [](Tilt_Query& q) { q.crystal.cell.a = 0; }},
  };
  for (const auto& [name, spoil] : spoils) {
    Tilt_Query query = good;
    spoil(query);
    EXPECT_FALSE(reachable_zones(query)) << name;
    EXPECT_FALSE(zone_target(query, {1, 1, 1})) << name;
  }
  EXPECT_FALSE(zone_target(good, {0, 0, 0}));
  Tilt_Query large = good;
  large.max_index = largest_target_index + 1;
  EXPECT_FALSE(reachable_zones(large));
}

// A random crystal of each lattice system in a random orientation on a random holder.
struct Random_Case {
  std::string description;
  Tilt_Query query;
};

Random_Case random_case(test::Cell_Maker& maker, int system) {
  std::mt19937& random = maker.engine();
  Random_Case made;
  Indexing_Crystal& crystal = made.query.crystal;
  crystal.system_no = system;
  crystal.bravais = lattice_code::primitive;
  // A cell of each lattice system, in the catalogue's order of system codes.
  using Make_Cell = Unit_Cell (test::Cell_Maker::*)();
  constexpr std::array<Make_Cell, 7> cell_of_system = {
      &test::Cell_Maker::triclinic,    &test::Cell_Maker::monoclinic,
      &test::Cell_Maker::orthorhombic, &test::Cell_Maker::tetragonal,
      &test::Cell_Maker::rhombohedral, &test::Cell_Maker::hexagonal,
      &test::Cell_Maker::cubic};
  crystal.cell = (maker.*cell_of_system[static_cast<std::size_t>(system - 1)])();
  std::uniform_int_distribution<int> index(-2, 2);
  do {
    made.query.zone = {index(random), index(random), index(random)};
  } while (made.query.zone == Zone_Axis{});
  std::vector<Miller_Index> in_zone;
  for (int h = -2; h <= 2; ++h) {
    for (int k = -2; k <= 2; ++k) {
      for (int l = -2; l <= 2; ++l) {
        const Miller_Index g{h, k, l};
        if (g != Miller_Index{} && zone_product(g, made.query.zone) == 0) {
          in_zone.push_back(g);
        }
      }
    }
  }
  made.query.spot =
      in_zone[std::uniform_int_distribution<std::size_t>(0, in_zone.size() - 1)(random)];
  Holder_Profile& profile = made.query.profile;
  profile.alpha_axis_deg = maker.angle(-180, 180);
  profile.alpha_sign = maker.angle(0, 1) < 0.5 ? 1 : -1;
  profile.beta_sign = maker.angle(0, 1) < 0.5 ? 1 : -1;
  profile.alpha_limit_deg = maker.angle(20, 70);
  profile.beta_limit_deg = maker.angle(20, 70);
  made.query.current = {maker.angle(-profile.alpha_limit_deg, profile.alpha_limit_deg),
                        maker.angle(-profile.beta_limit_deg, profile.beta_limit_deg)};
  made.query.spot_angle_deg = maker.angle(-180, 180);
  const Unit_Cell& c = crystal.cell;
  made.description = "system " + std::to_string(system) + " cell " + std::to_string(c.a) + " " +
                     std::to_string(c.b) + " " + std::to_string(c.c) + " " +
                     std::to_string(c.alpha) + " " + std::to_string(c.beta) + " " +
                     std::to_string(c.gamma) + " phi " + std::to_string(profile.alpha_axis_deg);
  return made;
}

// The holder angles that bring the screen direction v (as it lies at zero tilt) onto +z, worked
// out on the holder's axes: the turn about beta keeps the component along it, which the turn
// about alpha must then bring to 0.
Holder_Angles test_angles(const Test_Holder& holder, const Vector& v) {
  const double p = test::to_radians(holder.phi);
  const double along_alpha = v[0] * std::cos(p) + v[1] * std::sin(p);
  const double along_beta = -v[0] * std::sin(p) + v[1] * std::cos(p);
  const double a = test::to_degrees(std::asin(std::clamp(along_beta, -1.0, 1.0)));
  const double b = test::to_degrees(std::atan2(-along_alpha, v[2]));
  return {holder.alpha_sign * a, holder.beta_sign * b};
}

TEST(Tilt_Targets, AgreeWithRotationMatricesForRandomCrystalsOfEverySystem) {
  test::Cell_Maker maker(20261219);
  constexpr int cases_per_system = 6;
  constexpr double boundary_margin = 1e-6;  // degrees: zones this close to a limit are not compared
  for (int system = system_code::triclinic; system <= system_code::cubic; ++system) {
    for (int trial = 0; trial < cases_per_system; ++trial) {
      const Random_Case made = random_case(maker, system);
      const Tilt_Query& query = made.query;
      SCOPED_TRACE(made.description);
      const Cartesian_Cell cell(query.crystal.cell);
      const Test_Holder holder{query.profile.alpha_axis_deg, query.profile.alpha_sign,
                               query.profile.beta_sign};
      const Matrix seen = test::seen_along(cell, query.zone, query.spot, query.spot_angle_deg);
      const Matrix untilted = times(
          test::transposed(holder.turn(query.current.alpha_deg, query.current.beta_deg)), seen);

      const Result<std::vector<Tilt_Target>> listed = reachable_zones(query);
      ASSERT_TRUE(listed) << listed.error();
      EXPECT_EQ(listed->front().zone, lowest_terms(query.zone));
      for (const Tilt_Target& target : *listed) {
        const Vector on_screen = times(holder.turn(target.angles.alpha_deg, target.angles.beta_deg),
                                       times(untilted, test::unit(cell.t(target.zone))));
        EXPECT_LT(test::off_beam(on_screen), beam_tolerance_deg)
            << target.zone.u << " " << target.zone.v << " " << target.zone.w;
        EXPECT_LE(std::fabs(target.angles.alpha_deg), query.profile.alpha_limit_deg + 1e-9);
        EXPECT_LE(std::fabs(target.angles.beta_deg), query.profile.beta_limit_deg + 1e-9);
        const Vector t = cell.t(target.zone);
        const Vector now = cell.t(query.zone);
        EXPECT_TRUE(near(target.angle_deg,
                         test::to_degrees(std::atan2(norm(test::cross_product(t, now)),
                                                     test::dot_product(t, now))),
                         0, 1e-9));
      }
      // By angle; angles equal to rounding are ordered by the zone.
      for (std::size_t i = 1; i < listed->size(); ++i) {
        EXPECT_GE((*listed)[i].angle_deg, (*listed)[i - 1].angle_deg - 1e-6);
      }

      // Every direction the test finds reachable is listed, and no other.
      int expected = 0;
      const int n = query.max_index;
      for (int u = -n; u <= n; ++u) {
        for (int v = -n; v <= n; ++v) {
          for (int w = -n; w <= n; ++w) {
            const Zone_Axis zone{u, v, w};
            if (zone == Zone_Axis{} || lowest_terms(zone) != zone) {
              continue;
            }
            const Holder_Angles needed =
                test_angles(holder, times(untilted, test::unit(cell.t(zone))));
            const double alpha_room = query.profile.alpha_limit_deg - std::fabs(needed.alpha_deg);
            const double beta_room = query.profile.beta_limit_deg - std::fabs(needed.beta_deg);
            if (std::fabs(alpha_room) < boundary_margin || std::fabs(beta_room) < boundary_margin) {
              continue;
            }
            const bool reachable = alpha_room > 0 && beta_room > 0;
            const bool is_listed =
                std::ranges::find(*listed, zone, &Tilt_Target::zone) != listed->end();
            EXPECT_EQ(is_listed, reachable) << u << " " << v << " " << w;
            expected += reachable;
          }
        }
      }
      const bool current_in_range =
          std::max({std::abs(query.zone.u), std::abs(query.zone.v), std::abs(query.zone.w)}) <= n;
      EXPECT_EQ(static_cast<int>(listed->size()), expected + (current_in_range ? 0 : 1));
    }
  }
}

// The pattern of each reachable zone, worked out in the test from the rotated Cartesian cell,
// is found by the zone search as that zone.
TEST(Tilt_Targets, ThePatternAtEachTargetIsIndexedAsItsZone) {
  constexpr double accvolt = 200;                                                // kV
  constexpr double camera_length = 1;                                            // m
  const double camera_mm = electron_wavelength(accvolt) * camera_length * 1000;  // nm mm
  for (const Closed_Form_Row& row : {closed_form_rows[4], closed_form_rows[6]}) {
    SCOPED_TRACE(row.name);
    Tilt_Query query = query_of(row);
    query.profile.alpha_limit_deg = 60;
    query.profile.beta_limit_deg = 60;
    query.max_index = 2;
    const Cartesian_Cell cell(query.crystal.cell);
    const Test_Holder holder{0, row.holder.alpha_sign, row.holder.beta_sign};
    const Matrix untilted = times(
        test::transposed(holder.turn(row.holder.current.alpha_deg, row.holder.current.beta_deg)),
        test::seen_along(cell, row.seen.zone, row.seen.spot, row.seen.spot_angle));
    const Result<std::vector<Index_Operation>> group = crystal_laue_group(query.crystal);
    ASSERT_TRUE(group) << group.error();
    const Result<std::vector<Tilt_Target>> listed = reachable_zones(query);
    ASSERT_TRUE(listed) << listed.error();
    ASSERT_GT(listed->size(), 10u);
    for (const Tilt_Target& target : *listed) {
      const Matrix now =
          times(holder.turn(target.angles.alpha_deg, target.angles.beta_deg), untilted);
      // The three shortest spots of the zero layer, the third off the line of the first.
      std::vector<std::pair<double, Screen_Position>> spots;
      for (int h = -4; h <= 4; ++h) {
        for (int k = -4; k <= 4; ++k) {
          for (int l = -4; l <= 4; ++l) {
            const Miller_Index g{h, k, l};
            if (g == Miller_Index{} || zone_product(g, target.zone) != 0) {
              continue;
            }
            const Vector p = times(now, cell.g(g));
            ASSERT_LT(std::fabs(p[2]), 1e-6 * norm(p));
            spots.push_back({norm(p), {camera_mm * p[0], camera_mm * p[1]}});
          }
        }
      }
      std::ranges::sort(spots, {}, [](const auto& s) { return s.first; });
      std::vector<Screen_Position> chosen{spots[0].second};
      for (const auto& [length, position] : spots) {
        const bool off_each = std::ranges::all_of(chosen, [&](const Screen_Position& spot) {
          return std::fabs(spot.x * position.y - spot.y * position.x) > 1e-6 * length * length;
        });
        if (off_each) {
          chosen.push_back(position);
          if (chosen.size() == 3) {
            break;
          }
        }
      }
      Zone_Query search;
      search.crystal = query.crystal;
      search.accvolt = accvolt;
      search.camera_length = camera_length;
      const Result<Measured_Spots> measured = measure_spots(chosen);
      ASSERT_TRUE(measured) << measured.error();
      search.spots = *measured;
      const Result<std::vector<Zone_Candidate>> found = identify_zone(search);
      ASSERT_TRUE(found) << found.error();
      ASSERT_FALSE(found->empty());
      EXPECT_EQ(family_name(*group, found->front().zone), target.family)
          << target.zone.u << " " << target.zone.v << " " << target.zone.w;
    }
  }
}

// After the turn about +x by atan(1 / 3) that brings [0 1 3] onto the beam, the zone shows
// [0 1 3] x [1 0 0] = (0 3 -1), whose normal (0, 3, -1) / sqrt 10 the turn takes to +y; and the
// crystal read off that pattern at those angles is the crystal the holder held before.
TEST(Tilt_Seen, TheZoneReachedShowsItsSpotsTurnedByTheTilt) {
  Tilt_Query query;
  query.crystal = cubic;
  query.zone = cubic_001.zone;
  query.spot = cubic_001.spot;
  query.spot_angle_deg = cubic_001.spot_angle;
  const Holder_Angles angles{std::atan(1.0 / 3) * deg_per_rad, 0};
  const Result<Seen_Zone> seen = seen_after_tilt(query, {0, 2, 6}, angles);
  ASSERT_TRUE(seen) << seen.error();
  EXPECT_EQ(seen->zone, (Zone_Axis{0, 1, 3}));
  EXPECT_EQ(seen->spot, (Miller_Index{0, 3, -1}));
  EXPECT_NEAR(seen->spot_angle_deg, 90, angle_tolerance);

  Tilt_Query after = query;
  after.zone = seen->zone;
  after.spot = seen->spot;
  after.spot_angle_deg = seen->spot_angle_deg;
  after.current = angles;
  const Result<Crystal_Orientation> before_tilt = untilted_orientation(query);
  const Result<Crystal_Orientation> after_tilt = untilted_orientation(after);
  ASSERT_TRUE(before_tilt && after_tilt);
  EXPECT_TRUE(before_tilt->crystal_to_pattern.isApprox(after_tilt->crystal_to_pattern, 1e-12));

  EXPECT_FALSE(seen_after_tilt(query, {0, 1, 1}, angles));
}

}  // namespace
}  // namespace orlenta
