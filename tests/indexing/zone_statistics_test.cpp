/*
 * Measures how often identify_zone puts the true zone first when the measurements carry errors.
 * For each lattice the test draws a cell and a zone, finds the shortest allowed spots of the zero
 * layer by a Cartesian calculation of its own, and turns them into radii and angles with random
 * errors. The same measurements are then searched twice, with two spots and with three, and each
 * outcome goes into its own tally. A missing true zone is a failure in itself, while the share of
 * first places only has to reach a set minimum.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "cartesian_cell.h"
#include "crystal/crystal_catalogue.h"
#include "indexing/zone_identification.h"
#include "physics/centring_masks.h"
#include "physics/electron_wavelength.h"

namespace orlenta {
namespace {

// Random crystals of all fourteen Bravais lattices (and the catalogue's A and B faces, and both
// trigonal settings), random zones up to index 3, the shortest allowed spots of the zero layer
// with R off by up to 2 % and angles by up to 1 degree.
constexpr int cases_per_lattice = 20;
constexpr int largest_zone_index = 3;
constexpr int largest_spot_index = 12;
constexpr double radius_error = 0.02;  // fraction
constexpr double angle_error = 1.0;    // degrees
// The 17 lattice rows with 20 cases each make 340 cases: at least 272 must come first with two
// spots, and 323 with three.
constexpr double required_first_with_two = 0.80;
constexpr double required_first_with_three = 0.95;

struct Lattice_Row {
  const char* name;
  Whole system;
  Whole bravais;
  // A pointer to a member function, so that all the rows draw their cells from one maker and its
  // single random sequence.
  Unit_Cell (test::Cell_Maker::*make)();
};

constexpr Lattice_Row bravais_lattices[] = {
    {"cubic P", system_code::cubic, lattice_code::primitive, &test::Cell_Maker::cubic},
    {"cubic I", system_code::cubic, lattice_code::body_centred, &test::Cell_Maker::cubic},
    {"cubic F", system_code::cubic, lattice_code::face_centred, &test::Cell_Maker::cubic},
    {"tetragonal P", system_code::square, lattice_code::primitive, &test::Cell_Maker::tetragonal},
    {"tetragonal I", system_code::square, lattice_code::body_centred,
     &test::Cell_Maker::tetragonal},
    {"orthorhombic P", system_code::orthorhombic, lattice_code::primitive,
     &test::Cell_Maker::orthorhombic},
    {"orthorhombic C", system_code::orthorhombic, lattice_code::c_face_centred,
     &test::Cell_Maker::orthorhombic},
    {"orthorhombic A", system_code::orthorhombic, lattice_code::a_face_centred,
     &test::Cell_Maker::orthorhombic},
    {"orthorhombic B", system_code::orthorhombic, lattice_code::b_face_centred,
     &test::Cell_Maker::orthorhombic},
    {"orthorhombic I", system_code::orthorhombic, lattice_code::body_centred,
     &test::Cell_Maker::orthorhombic},
    {"orthorhombic F", system_code::orthorhombic, lattice_code::face_centred,
     &test::Cell_Maker::orthorhombic},
    {"hexagonal P", system_code::hexagonal, lattice_code::primitive, &test::Cell_Maker::hexagonal},
    {"trigonal R, rhombohedral axes", system_code::trigonal, lattice_code::primitive,
     &test::Cell_Maker::rhombohedral},
    {"trigonal R, hexagonal axes", system_code::trigonal, lattice_code::hexagonal_setting,
     &test::Cell_Maker::hexagonal},
    {"monoclinic P", system_code::monoclinic, lattice_code::primitive,
     &test::Cell_Maker::monoclinic},
    {"monoclinic C", system_code::monoclinic, lattice_code::c_face_centred,
     &test::Cell_Maker::monoclinic},
    {"triclinic P", system_code::triclinic, lattice_code::primitive, &test::Cell_Maker::triclinic},
};

struct Zero_Layer_Spot {
  Miller_Index g;
  double length;  // nm^-1, Cartesian
};

// A zero cross product covers multiples and opposites alike: (1 1 0) and (-2 -2 0) are collinear.
bool collinear(const Miller_Index& x, const Miller_Index& y) {
  return cross(x, y) == Zone_Axis{};
}

// The allowed reflections of the zone, shortest first, by the physics' centring tests and
// the Cartesian reciprocal vectors.
std::vector<Zero_Layer_Spot> zero_layer(const test::Cartesian_Cell& cell, Whole bravais,
                                        const Zone_Axis& zone) {
  constexpr int n = largest_spot_index;
  std::vector<Zero_Layer_Spot> spots;
  for (int h = -n; h <= n; ++h) {
    for (int k = -n; k <= n; ++k) {
      for (int l = -n; l <= n; ++l) {
        const Miller_Index g{h, k, l};
        // (0 0 0) satisfies the zone equation for any zone and has to be left out by hand. The
        // centring test takes positions on a grid with its origin at n, so h = -3 is passed as 9.
        if (g == Miller_Index{} || zone_product(g, zone) != 0 ||
            !allowed_by_centring(bravais, Grid_Position{h + n, k + n, l + n}, n)) {
          continue;
        }
        spots.push_back({g, test::norm(cell.g(g))});
      }
    }
  }
  // A stable sort keeps spots of equal length, such as g and -g, in the order of the scan, so the
  // choice of the shortest spots is repeatable.
  std::ranges::stable_sort(spots, {}, &Zero_Layer_Spot::length);
  return spots;
}

// The shortest spot, the shortest not collinear with it, and the shortest collinear with
// neither.
std::vector<Miller_Index> shortest_spots(const std::vector<Zero_Layer_Spot>& layer) {
  // The layer must not be empty. Fewer than three spots come back when the layer has too few
  // directions, and the caller checks for that.
  std::vector<Miller_Index> chosen{layer.front().g};
  for (const Zero_Layer_Spot& spot : layer) {
    if (std::ranges::none_of(chosen, [&](const Miller_Index& g) { return collinear(g, spot.g); })) {
      chosen.push_back(spot.g);
      if (chosen.size() == 3) {
        break;
      }
    }
  }
  return chosen;
}

// A zone is the true one up to the Laue class when some operation takes the true spots into it.
bool same_zone(const std::vector<Index_Operation>& group, const std::vector<Miller_Index>& truth,
               const Zone_Axis& zone) {
  // Two spots that are not collinear fix the zone axis up to its sign, and the sign does not
  // matter to a zero product. The first two true spots are therefore enough, and the third need
  // not be tested.
  return std::ranges::any_of(group, [&](const Index_Operation& op) {
    return zone_product(apply(op, truth[0]), zone) == 0 &&
           zone_product(apply(op, truth[1]), zone) == 0;
  });
}

// A case whose true zone is found at a later place counts in neither first nor missing, so the two
// need not add up to cases.
struct Tally {
  int cases = 0;
  int first = 0;
  int missing = 0;
};

TEST(Zone_Statistics, TrueZoneIsFoundAndMostlyFirst) {
  // The seed is fixed so that runs repeat. The cells and all the draws below share this one
  // engine, so adding, removing or moving a draw changes every case after it.
  test::Cell_Maker maker(19680412);
  std::mt19937& engine = maker.engine();
  std::uniform_int_distribution<int> zone_index(-largest_zone_index, largest_zone_index);
  std::uniform_real_distribution<double> radius_noise(-radius_error, radius_error);
  std::uniform_real_distribution<double> angle_noise(-angle_error, angle_error);
  std::uniform_real_distribution<double> camera(0.5, 2.0);
  constexpr double voltages[] = {100, 200, 300};  // kV

  Tally two;
  Tally three;
  for (const Lattice_Row& row : bravais_lattices) {
    const std::vector<Index_Operation> group =
        laue_operations(*lattice_laue_class(row.system, row.bravais));
    for (int n = 0; n < cases_per_lattice; ++n) {
      Zone_Axis zone;
      // [0 0 0] is no direction and is drawn again; this happens about once in 343 draws. Inside
      // braces the three draws run from left to right, which plain function arguments would not
      // ensure.
      do {
        zone = lowest_terms({zone_index(engine), zone_index(engine), zone_index(engine)});
      } while (zone == Zone_Axis{});
      Zone_Query query;
      // The parentheses are needed, because a call binds more tightly than the .* operator.
      query.crystal.cell = (maker.*row.make)();
      query.crystal.system_no = row.system;
      query.crystal.bravais = row.bravais;
      query.accvolt = voltages[n % std::size(voltages)];
      query.camera_length = camera(engine);
      const test::Cartesian_Cell cell(query.crystal.cell);
      const std::vector<Miller_Index> truth = shortest_spots(zero_layer(cell, row.bravais, zone));
      ASSERT_EQ(truth.size(), 3u) << row.name << " [" << zone.u << " " << zone.v << " " << zone.w
                                  << "]";

      // At 200 kV and 1 m this is about 2.51 mm for each nm^-1.
      const double mm_per_nm_inverse =
          electron_wavelength(query.accvolt) * query.camera_length * 1000;
      std::vector<double> radii;
      for (const Miller_Index& g : truth) {
        radii.push_back(test::norm(cell.g(g)) * mm_per_nm_inverse * (1 + radius_noise(engine)));
      }
      std::vector<double> angles;
      // The order of the pairs is the order of the angles in the query: first with second, first
      // with third, second with third. The first angle alone therefore serves the search with two
      // spots.
      for (const auto& [p, q] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 2}}) {
        angles.push_back(cell.angle(truth[p], truth[q]) + angle_noise(engine));
      }

      // The errors were drawn before this loop, so both searches see the same measurements and the
      // two tallies differ only by what the third spot adds.
      for (const std::size_t count : {2u, 3u}) {
        Tally& tally = count == 2 ? two : three;
        query.spots.radii.assign(radii.begin(), radii.begin() + count);
        query.spots.angles.assign(angles.begin(), angles.begin() + (count == 2 ? 1 : 3));
        const auto candidates = identify_zone(query);
        ASSERT_TRUE(candidates.ok()) << candidates.error();
        ++tally.cases;
        const auto found = std::ranges::find_if(
            *candidates, [&](const Zone_Candidate& c) { return same_zone(group, truth, c.zone); });
        // This test has to come first: for an empty list begin() equals end(), and the case would
        // otherwise count as a first place.
        if (found == candidates->end()) {
          ++tally.missing;
          // ADD_FAILURE does not end the test, so the remaining cases still run and the rates
          // cover them all.
          ADD_FAILURE() << row.name << " [" << zone.u << " " << zone.v << " " << zone.w
                        << "] missing with " << count << " spots";
        } else if (found == candidates->begin()) {
          ++tally.first;
        }
      }
    }
  }
  const double first_two = static_cast<double>(two.first) / two.cases;
  const double first_three = static_cast<double>(three.first) / three.cases;
  std::printf("true zone first: %d of %d with two spots (%.1f %%), %d of %d with three (%.1f %%)\n",
              two.first, two.cases, 100 * first_two, three.first, three.cases, 100 * first_three);
  EXPECT_EQ(two.missing, 0);
  EXPECT_EQ(three.missing, 0);
  EXPECT_GE(first_two, required_first_with_two);
  EXPECT_GE(first_three, required_first_with_three);
}

}  // namespace
}  // namespace orlenta
