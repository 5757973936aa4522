/*
 * Tests identify_zone with queries whose answer is known, and checks the candidates it returns.
 * Many queries grow from one cubic query: helpers compute the radii of chosen reflections or
 * replace the cell, the system or the tolerances, and a test then changes only the fields it is
 * about. The single tests check zones, indices, symmetry, absences and ranking. Two parameterised
 * groups check that a short list is the head of the full one, and that a bad query is refused with
 * the rule it breaks. The tests share no state, as each builds its own query.
 */
#include "indexing/zone_identification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "approx.h"
#include "indexing/spot_geometry.h"
#include "physics/electron_wavelength.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

constexpr double accvolt = 200;      // kV
constexpr double camera_length = 1;  // m

// R in mm of a cubic reflection of the cell edge a (nm), from 1/d = sqrt(h^2 + k^2 + l^2) / a.
double cubic_radius(double a, const Miller_Index& g) {
  // Wavelength over cell edge is a pure number, so metres of camera length times 1000 give mm. For
  // (2 0 0) and a = 0.4 nm, 1/d is 2 / 0.4 = 5 nm^-1; with about 0.00251 nm at 200 kV, R comes to
  // about 12.5 mm.
  return electron_wavelength(accvolt) * camera_length * 1000 *
         std::sqrt(static_cast<double>(g.h * g.h + g.k * g.k + g.l * g.l)) / a;
}

// Tolerances, ranking, list length, Laue operations and absences keep the defaults of Zone_Query.
// A caller that replaces the cell has to replace the system too, because the cubic operations do
// not keep the lengths of a less symmetric cell.
Zone_Query cubic_query(Whole bravais, Measured_Spots spots) {
  Zone_Query query;
  query.crystal.cell = {0.4, 0.4, 0.4, 90, 90, 90};
  query.crystal.system_no = system_code::cubic;
  query.crystal.bravais = bravais;
  query.accvolt = accvolt;
  query.camera_length = camera_length;
  query.spots = std::move(spots);
  return query;
}

// (2 0 0) and (0 2 0) at 90 degrees in a face-centred cube: every such pair is one solution
// under m-3m, the zone [0 0 1].
TEST(Identify_Zone, FaceCentredCubeSquarePattern) {
  const double r = cubic_radius(0.4, {2, 0, 0});
  const auto candidates =
      identify_zone(cubic_query(lattice_code::face_centred, {{r, r}, {90}})).value();
  // This has to be an ASSERT, because front() on an empty vector is undefined.
  ASSERT_EQ(candidates.size(), 1u);
  const Zone_Candidate& best = candidates.front();
  EXPECT_EQ(best.zone, (Zone_Axis{0, 0, 1}));
  ASSERT_EQ(best.spots.size(), 2u);
  EXPECT_EQ(best.inner_spots, 0);
  // Which members of the family stand for the solution is left open: a sum of squares of 4 admits
  // (2 0 0), (0 -2 0) and the like, while the zero product puts each spot in the zone.
  for (const Miller_Index& g : best.spots) {
    EXPECT_EQ(g.h * g.h + g.k * g.k + g.l * g.l, 4);
    EXPECT_EQ(zone_product(g, best.zone), 0);
  }
  EXPECT_TRUE(test::near(best.radii[0], r, 1e-12));
  EXPECT_TRUE(test::near(best.angles[0], 90, 1e-12));
  EXPECT_TRUE(test::near(best.residual, 0, 0, 1e-18));
}

// No two candidates are images of each other under m-3m: every signed permutation of the
// indices of one candidate's spots is tried against every other candidate's spots.
TEST(Identify_Zone, EquivalentSolutionsAreShownOnce) {
  const double r1 = cubic_radius(0.4, {1, 1, 1});
  const double r2 = cubic_radius(0.4, {2, 0, 0});
  const auto candidates =
      identify_zone(cubic_query(lattice_code::face_centred, {{r1, r2}, {54.7356}})).value();
  ASSERT_FALSE(candidates.empty());
  // Position i of the image takes the index order[i] with the sign signs[i]: order {1, 0, 2} and
  // signs {-1, 1, 1} turn (1 2 3) into (-2 1 3).
  const auto image = [](const Miller_Index& g, const std::array<int, 3>& order,
                        const std::array<int, 3>& signs) {
    const std::array<int, 3> v{g.h, g.k, g.l};
    return Miller_Index{signs[0] * v[order[0]], signs[1] * v[order[1]], signs[2] * v[order[2]]};
  };
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    for (std::size_t j = i + 1; j < candidates.size(); ++j) {
      // The order has to start sorted, since next_permutation reports found = false only when it
      // wraps back to the sorted state. The 6 orders times the 8 sign patterns give the 48
      // operations of m-3m.
      std::array<int, 3> order{0, 1, 2};
      do {
        for (int s = 0; s < 8; ++s) {
          // Each bit of s flips one sign: s = 5 gives {-1, 1, -1}.
          const std::array<int, 3> signs{s & 1 ? -1 : 1, s & 2 ? -1 : 1, s & 4 ? -1 : 1};
          // Two candidates count as equivalent only when one operation carries the whole list of
          // spots, in order, onto the other. Single spots that match under different operations
          // are still different solutions.
          const bool same =
              std::ranges::equal(candidates[i].spots, candidates[j].spots, {},
                                 [&](const Miller_Index& g) { return image(g, order, signs); });
          EXPECT_FALSE(same) << "candidates " << i << " and " << j << " are equivalent";
        }
      } while (std::ranges::next_permutation(order).found);
    }
  }
}

// (1 1 1) and (2 0 0) at 54.7 degrees: the [0 1 1] zone of the face-centred cube, never the
// absent (1 0 0) or (1 1 0).
TEST(Identify_Zone, FaceCentredCube011FromPositions) {
  const double r111 = cubic_radius(0.4, {1, 1, 1});
  const double r200 = cubic_radius(0.4, {2, 0, 0});
  // The cosine between (1 1 1) and (2 0 0) is 2 / (sqrt(3) * 2) = 1 / sqrt(3), which is 54.74
  // degrees.
  const double angle = std::acos(1 / std::sqrt(3.0));
  // The pattern is turned by an arbitrary 0.3 rad, which must not matter once only radii and
  // angles between spots are left. The third spot plays (1 -1 -1): its cosine with (1 1 1) is
  // -1/3, or 109.47 degrees, twice the angle above.
  const std::vector<Screen_Position> positions{
      {r111 * std::cos(0.3), r111 * std::sin(0.3)},
      {r200 * std::cos(0.3 + angle), r200 * std::sin(0.3 + angle)},
      {r111 * std::cos(0.3 + 2 * angle), r111 * std::sin(0.3 + 2 * angle)}};
  const auto candidates =
      identify_zone(cubic_query(lattice_code::face_centred, measure_spots(positions).value()))
          .value();
  ASSERT_FALSE(candidates.empty());
  const Zone_Candidate& best = candidates.front();
  EXPECT_EQ(best.zone, (Zone_Axis{0, 1, 1}));
  ASSERT_EQ(best.spots.size(), 3u);
  // The absolute sums 3 and 2 stand for {1 1 1} and {2 0 0} whatever the signs and order of the
  // indices. They also show that the spots come back in the order in which they were measured.
  EXPECT_EQ(std::abs(best.spots[0].h) + std::abs(best.spots[0].k) + std::abs(best.spots[0].l), 3);
  EXPECT_EQ(std::abs(best.spots[1].h) + std::abs(best.spots[1].k) + std::abs(best.spots[1].l), 2);
  // The reported zone has to belong to the reported spots themselves, not just to an equivalent
  // pair: any operation applied to one must have been applied to the other.
  EXPECT_EQ(best.zone, *zone_of(best.spots[0], best.spots[1]));
  for (const Zone_Candidate& c : candidates) {
    for (const Miller_Index& g : c.spots) {
      // The odd test compares with 0 and not with 1, because -3 % 2 is -1 in C++.
      const bool all_even = g.h % 2 == 0 && g.k % 2 == 0 && g.l % 2 == 0;
      const bool all_odd = g.h % 2 != 0 && g.k % 2 != 0 && g.l % 2 != 0;
      EXPECT_TRUE(all_even || all_odd);
    }
  }
}

// Spots at the R of (1 0 0) and (1 1 0) of a primitive cube, 45 degrees apart and measured
// 1 % long, with wide tolerances: candidates with no spot inside their cell come first, by
// score; (1 1 0) and (2 0 0), with (1 0 0) inside, come later.
TEST(Identify_Zone, RanksByInnerSpotsThenScore) {
  // The 1 % keeps the residual of the intended pair above zero, so the order below does not rest
  // on a perfect fit.
  const double r100 = cubic_radius(0.4, {1, 0, 0}) * 1.01;
  const double r110 = cubic_radius(0.4, {1, 1, 0}) * 1.01;
  Zone_Query query = cubic_query(lattice_code::primitive, {{r100, r110}, {45}});
  query.tolerances.radius_fraction = 0.5;
  query.tolerances.angle = 10;
  const auto candidates = identify_zone(query).value();
  ASSERT_GT(candidates.size(), 2u);
  EXPECT_EQ(candidates.front().zone, (Zone_Axis{0, 0, 1}));
  EXPECT_GT(candidates.back().inner_spots, 0);
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    const Zone_Candidate& x = candidates[i - 1];
    const Zone_Candidate& y = candidates[i];
    ASSERT_LE(x.inner_spots, y.inner_spots);
    if (x.inner_spots == y.inner_spots) {
      // The small allowance covers rounding between candidates with practically equal scores; the
      // count of inner spots is a whole number and gets none.
      ASSERT_LE(x.score, y.score + 1e-9);
    }
  }
  for (const Zone_Candidate& c : candidates) {
    // A larger sum means a less simple zone, so it counts against the candidate: [0 0 1] adds 0.05
    // to the residual and [1 1 2] adds 0.2.
    const int simplicity = std::abs(c.zone.u) + std::abs(c.zone.v) + std::abs(c.zone.w);
    EXPECT_TRUE(test::near(c.score, c.residual + 0.05 * simplicity, 1e-12));
  }

  // Without the rule that the spots span the cell, and by the residual alone.
  query.ranking = {false, 0};
  const auto unranked = identify_zone(query).value();
  // The ranking settings may reorder the candidates but must neither drop nor add one.
  EXPECT_EQ(unranked.size(), candidates.size());
  EXPECT_TRUE(std::ranges::is_sorted(unranked, {}, &Zone_Candidate::residual));
}

// (1 0 0) and (0 1 0) of a triclinic cell and (1 0 0) and (0 -1 0) have the same R but
// supplementary angles; each measured angle finds its own pair, in the zone [0 0 1] or, for
// the supplement, [0 0 -1]: with no operation but the inversion, the sign of g1 x g2 stays.
TEST(Identify_Zone, TellsAPairFromItsSupplement) {
  Zone_Query query;
  query.crystal.cell = {0.5, 0.6, 0.7, 80, 95, 70};
  const Reciprocal_Metric metric = reciprocal_metric(query.crystal.cell).value();
  // The camera is built from the query's own voltage and length, so the radii predicted for the
  // pair fit what identify_zone computes for the same reflections.
  const Camera_Setting camera = camera_setting(query.accvolt, query.camera_length);
  const Spot_Pair_Readout pair = read_spot_pair(metric, camera, {1, 0, 0}, {0, 1, 0});
  // The angle and its supplement lie 2 * |angle - 90| apart, so this keeps their tolerance windows
  // from overlapping. For this cell they are about 111 and 69 degrees.
  ASSERT_GT(std::fabs(pair.angle - 90), 2 * query.tolerances.angle);
  for (const double angle : {pair.angle, 180 - pair.angle}) {
    query.spots = {{pair.first.radius, pair.second.radius}, {angle}};
    const auto candidates = identify_zone(query).value();
    ASSERT_FALSE(candidates.empty());
    const Zone_Candidate& best = candidates.front();
    EXPECT_TRUE(test::near(best.angles[0], angle, 1e-12));
    // The exact comparison is sound because the loop variable is a copy of pair.angle on the first
    // pass. For the supplement, (1 0 0) x (0 -1 0) gives [0 0 -1].
    EXPECT_EQ(best.zone, (Zone_Axis{0, 0, angle == pair.angle ? 1 : -1}));
    // The inversion may turn both spots round together, so only the sizes of the indices are
    // fixed.
    EXPECT_EQ(std::abs(best.spots[0].h), 1);
    EXPECT_EQ(std::abs(best.spots[1].k), 1);
  }
}

// The 4/m group of a tetragonal structure leaves apart what 4/mmm joins: the mirror images of
// a pair of general (h k 0) spots.
TEST(Identify_Zone, TakesTheCallersLaueGroupAndAbsences) {
  Zone_Query query;
  query.crystal.cell = {0.4, 0.4, 0.6, 90, 90, 90};
  query.crystal.system_no = system_code::square;
  query.crystal.bravais = lattice_code::primitive;
  const Reciprocal_Metric metric = reciprocal_metric(query.crystal.cell).value();
  const Camera_Setting camera = camera_setting(query.accvolt, query.camera_length);
  const Spot_Pair_Readout pair = read_spot_pair(metric, camera, {1, 2, 0}, {2, -1, 0});
  query.spots = {{pair.first.radius, pair.second.radius}, {pair.angle}};
  // Narrow limits keep near neighbours out of the count: (1 2 1) of this cell has an R only about
  // 4 % larger than that of (1 2 0).
  query.tolerances.radius_fraction = 0.001;
  query.tolerances.angle = 0.1;
  const std::size_t holohedral = identify_zone(query).value().size();

  query.crystal.laue_operations = laue_operations(Laue_Class::tetragonal_low);
  const std::size_t low = identify_zone(query).value().size();
  // The family of (1 2 0) in the (h k 0) plane has 8 members, each with 2 others at 90 degrees,
  // hence 16 ordered pairs. The operations of 4/mmm act on the plane in 8 different ways and leave
  // 2 classes; those of 4/m act in 4 ways and leave 4.
  EXPECT_EQ(low, 2 * holohedral);

  // With (1 2 0) and its family forbidden, nothing is left at that R.
  query.crystal.is_absent = [](int h, int k, int l) { return l == 0 && h * h + k * k == 5; };
  EXPECT_TRUE(identify_zone(query).value().empty());
}

// A search that holds only the best k candidates gives the first k of the whole list, in its
// order, however wide the tolerances and whatever the Laue group.
struct Bounded_Query {
  std::string name;
  Zone_Query query;
};

// Takes the query by value, so the caller's copy keeps its tolerances. The angle is in degrees.
Zone_Query widened(Zone_Query query, double radius_fraction, double angle) {
  query.tolerances.radius_fraction = radius_fraction;
  query.tolerances.angle = angle;
  return query;
}

// Only the cell and the system are replaced; the voltage and the camera length of the cubic query
// stay.
Zone_Query hexagonal_query(Measured_Spots spots) {
  Zone_Query query = cubic_query(lattice_code::primitive, std::move(spots));
  query.crystal.cell = {0.32, 0.32, 0.52, 90, 90, 120};
  query.crystal.system_no = system_code::hexagonal;
  return query;
}

class Bounded_Search : public ::testing::TestWithParam<Bounded_Query> {};

TEST_P(Bounded_Search, BestKAreTheFirstKOfTheWholeList) {
  Zone_Query query = GetParam().query;
  // A limit that no list can reach makes the search return every candidate, which serves as the
  // reference for the short lists.
  query.max_candidates = std::numeric_limits<std::size_t>::max();
  const std::vector<Zone_Candidate> whole = identify_zone(query).value();
  // With more than 12 candidates even k = 10 really cuts the list; on a shorter one the test would
  // prove little.
  ASSERT_GT(whole.size(), 12U);
  for (const std::size_t k : {std::size_t{1}, std::size_t{3}, std::size_t{10}}) {
    query.max_candidates = k;
    const std::vector<Zone_Candidate> best = identify_zone(query).value();
    ASSERT_EQ(best.size(), k);
    for (std::size_t i = 0; i < k; ++i) {
      // Zones, spots and inner spots are compared exactly, so candidates with equal scores must
      // also keep their places. Only the score has a margin for rounding.
      EXPECT_EQ(best[i].zone, whole[i].zone) << k << " " << i;
      EXPECT_EQ(best[i].spots, whole[i].spots) << k << " " << i;
      EXPECT_EQ(best[i].inner_spots, whole[i].inner_spots) << k << " " << i;
      EXPECT_NEAR(best[i].score, whole[i].score, 1e-9) << k << " " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Queries, Bounded_Search,
    ::testing::Values(
        Bounded_Query{"cubic_F_two_spots_wide",
                      widened(cubic_query(lattice_code::face_centred,
                                          {{cubic_radius(0.4, {3, 3, 1}),
                                            cubic_radius(0.4, {4, 2, 0})},
                                           {22.6}}),
                              0.3, 30)},
        Bounded_Query{"cubic_P_three_spots",
                      widened(cubic_query(lattice_code::primitive,
                                          {{cubic_radius(0.4, {3, 1, 0}),
                                            cubic_radius(0.4, {0, 1, 3}),
                                            cubic_radius(0.4, {3, 2, 3})},
                                           {84.26, 42.1}}),
                              0.2, 10)},
        Bounded_Query{"hexagonal_wide", widened(hexagonal_query({{20, 30}, {60}}), 0.2, 20)},
        Bounded_Query{"triclinic_wide_tolerances",
                      [] {
                        Zone_Query q = widened(
                            cubic_query(lattice_code::primitive, {{4.4, 4.8}, {86}}), 0.4, 80);
                        // Edges over three times that of the 0.4 nm cube put neighbouring
                        // reflections about 2 mm apart on the screen, against about 6 mm, so many
                        // more fall within the tolerances.
                        q.crystal.cell = {1.3, 1.4, 1.5, 80, 105, 95};
                        q.crystal.system_no = system_code::triclinic;
                        return q;
                      }()},
        Bounded_Query{"triclinic_three_spots_wide",
                      [] {
                        Zone_Query q = widened(
                            cubic_query(lattice_code::primitive, {{4.4, 4.8, 6.1}, {86, 48}}),
                            0.2, 15);
                        q.crystal.cell = {1.3, 1.4, 1.5, 80, 105, 95};
                        q.crystal.system_no = system_code::triclinic;
                        return q;
                      }()},
        Bounded_Query{"orthorhombic_three_spots_wide",
                      [] {
                        Zone_Query q = widened(
                            cubic_query(lattice_code::primitive, {{5, 7, 9}, {75, 40}}), 0.3, 30);
                        q.crystal.cell = {1.2, 1.4, 0.9, 90, 90, 90};
                        q.crystal.system_no = system_code::orthorhombic;
                        return q;
                      }()},
        Bounded_Query{"cubic_P_not_spanning_the_cell",
                      [] {
                        Zone_Query q = widened(
                            cubic_query(lattice_code::primitive, {{25, 30}, {70}}), 0.3, 40);
                        // Without this rule the score alone decides the order, so the search has
                        // to find its best k by another measure than in the rows above.
                        q.ranking.spots_span_cell = false;
                        return q;
                      }()}),
    test::Row_Name{});

struct Refused_Query {
  std::string name;
  Zone_Query query;
  std::string rule;  // a piece of the reason
};

// The base of the refused queries: 12.5 mm is about the R of (2 0 0), and two of these at 90
// degrees form the square pattern of the first test. As the base itself is acceptable, a refusal
// comes from the one change made to it.
Zone_Query good_query() {
  return cubic_query(lattice_code::face_centred, {{12.5, 12.5}, {90}});
}

template <typename Change>
Zone_Query changed(Change change) {
  Zone_Query query = good_query();
  change(query);
  return query;
}

class Identify_Zone_Refuses : public ::testing::TestWithParam<Refused_Query> {};

TEST_P(Identify_Zone_Refuses, NamesTheRule) {
  const auto result = identify_zone(GetParam().query);
  // The reason may be read only from a failed result, so a query that is accepted ends the test
  // here.
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find(GetParam().rule), std::string::npos) << result.error();
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Identify_Zone_Refuses,
    ::testing::Values(
        Refused_Query{"OneSpot", changed([](Zone_Query& q) {
                        q.spots = {{5}, {}};
                      }),
                      "2 or 3 spots"},
        Refused_Query{"RTolerance",
                      changed([](Zone_Query& q) { q.tolerances.radius_fraction = 0; }),
                      "R tolerance"},
        Refused_Query{"AngleTolerance", changed([](Zone_Query& q) { q.tolerances.angle = -1; }),
                      "angle tolerance"},
        Refused_Query{"MaxIndex", changed([](Zone_Query& q) { q.tolerances.max_index = 0; }),
                      "largest index"},
        Refused_Query{"NoCandidates", changed([](Zone_Query& q) { q.max_candidates = 0; }),
                      "at least one candidate"},
        Refused_Query{"Voltage", changed([](Zone_Query& q) { q.accvolt = 0; }), "voltage"},
        Refused_Query{"Camera", changed([](Zone_Query& q) { q.camera_length = -1; }),
                      "camera constant"},
        Refused_Query{"Cell", changed([](Zone_Query& q) { q.crystal.cell.alpha = 180; }),
                      "form no cell"},
        Refused_Query{"System", changed([](Zone_Query& q) { q.crystal.system_no = 9; }),
                      "no lattice system 9"},
        Refused_Query{
            "ForeignOperation", changed([](Zone_Query& q) {
              // The operation below cycles the three indices, which keeps every length in a cube.
              // With c = 0.5 an index along an edge of 0.4 nm, of length 2.5 nm^-1, lands on l,
              // where the length is 2 nm^-1.
              q.crystal.cell.c = 0.5;
              q.crystal.laue_operations = {Index_Operation{{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}}};
            }),
            "does not keep the lengths"},
        Refused_Query{
            "NoGroup", changed([](Zone_Query& q) {
              // A shear: it adds one index to another, so n applications add it n times and never
              // lead back to the identity. No finite group can hold such an operation.
              q.crystal.laue_operations = {Index_Operation{{{{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}}}};
            }),
            "no point group"}),
    test::Row_Name{});

}  // namespace
}  // namespace orlenta
