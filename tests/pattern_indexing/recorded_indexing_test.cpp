#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "crystal/laue_class.h"
#include "pattern_indexing/auto_indexing.h"
#include "recording_simulator.h"
#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

constexpr double required_share = 0.9;
constexpr double centre_limit_px = 1.0;

// A crystal of the simulator as the indexing is told it: its lattice, and with
// `from_structure` its absences from the structure factor of its atoms, as a structure file
// would give them (else those of the lattice's centring).
struct Told_Crystal {
  test::Sim_Crystal sim;
  Whole system_no;
  Whole bravais;
};

Indexing_Crystal indexing_crystal(const Told_Crystal& told, bool from_structure) {
  Indexing_Crystal crystal;
  const test::Sim_Crystal& x = told.sim;
  crystal.cell = {x.a, x.b, x.c, x.alpha, x.beta, x.gamma};
  crystal.system_no = told.system_no;
  crystal.bravais = told.bravais;
  if (!from_structure) {
    return crystal;
  }
  crystal.is_absent = [atoms = x.atoms](int h, int k, int l) {
    std::complex<double> f{};
    for (const test::Sim_Atom& atom : atoms) {
      const double phase =
          2 * std::numbers::pi *
          (h * atom.fractional[0] + k * atom.fractional[1] + l * atom.fractional[2]);
      f += atom.weight * std::complex<double>(std::cos(phase), std::sin(phase));
    }
    return std::norm(f) < 1e-6;
  };
  return crystal;
}

Told_Crystal told(const test::Sim_Crystal& x) {
  if (x.gamma == 120) {
    return {x, system_code::hexagonal, lattice_code::primitive};
  }
  if (x.a == x.c) {
    return {x, system_code::cubic, lattice_code::face_centred};
  }
  return {x, system_code::square, lattice_code::primitive};
}

// A crystal other than the true one, and of another lattice.
test::Sim_Crystal wrong_for(const test::Sim_Crystal& x) {
  if (x.gamma == 120) {
    return test::silicon();
  }
  if (x.a == x.c) {
    return test::rutile();
  }
  return test::magnesium();
}

// True when a Laue operation takes two reflections that span the true zone into the found
// one: the zones are the same up to the crystal's symmetry and sign.
bool same_zone(const Told_Crystal& crystal, std::array<int, 3> uvw, const Zone_Axis& found) {
  const Zone_Axis truth{uvw[0], uvw[1], uvw[2]};
  std::vector<Miller_Index> basis;
  constexpr int reach = 3;
  for (int h = -reach; h <= reach && basis.size() < 2; ++h) {
    for (int k = -reach; k <= reach && basis.size() < 2; ++k) {
      for (int l = -reach; l <= reach && basis.size() < 2; ++l) {
        const Miller_Index g{h, k, l};
        if (g != Miller_Index{} && zone_product(g, truth) == 0 &&
            (basis.empty() || cross(basis[0], g) != Zone_Axis{})) {
          basis.push_back(g);
        }
      }
    }
  }
  const std::optional<Laue_Class> laue = lattice_laue_class(crystal.system_no, crystal.bravais);
  for (const Index_Operation& op : laue_operations(*laue)) {
    if (zone_product(apply(op, basis[0]), found) == 0 &&
        zone_product(apply(op, basis[1]), found) == 0) {
      return true;
    }
  }
  return false;
}

struct Set_Row {
  std::string name;
  test::Sim_Variant variant;
  int side_px;
  int patterns;
  double scale_error;         // of the calibration given, relative
  double stated_uncertainty;  // the calibration's uncertainty as the user states it
  bool wrong_crystal;
  bool absences_from_structure = false;
};

test::Sim_Recording recording(const Set_Row& row, int p, const test::Sim_Zone& zone) {
  test::Sim_Setup setup;
  setup.side_px = row.side_px;
  setup.variant = row.variant;
  setup.seed = static_cast<std::uint32_t>(7000 + 31 * p + row.side_px);
  return test::simulate_recording(zone.crystal, zone.uvw, setup);
}

// How many recordings of a set come out right: with the true crystal its zone first, accepted,
// with the centre within a pixel; with a wrong crystal no accepted fit.
int right_in_set(const Set_Row& row) {
  const std::vector<test::Sim_Zone> zones = test::sim_zones();
  int right = 0;
  for (int p = 0; p < row.patterns; ++p) {
    const test::Sim_Zone& zone = zones[static_cast<std::size_t>(p) % zones.size()];
    const test::Sim_Recording rec = recording(row, p, zone);
    const Told_Crystal crystal = told(row.wrong_crystal ? wrong_for(zone.crystal) : zone.crystal);
    Auto_Index_Query query;
    query.crystal = indexing_crystal(crystal, row.absences_from_structure);
    query.accvolt = 200;
    const double sign = p % 2 == 0 ? 1.0 : -1.0;
    query.scale_nm_inv_per_px = rec.scale_nm_inv_per_px * (1 + sign * row.scale_error);
    query.options.scale_uncertainty = row.stated_uncertainty;
    const Result<Auto_Index_Result> indexed = auto_index(rec.image, query);
    bool ok = false;
    std::string seen = indexed ? indexed->verdict : indexed.error();
    if (row.wrong_crystal) {
      ok = !indexed || !indexed->accepted;
    } else if (indexed && !indexed->zones.empty()) {
      const Indexed_Zone& best = indexed->zones.front();
      const double centre_error = std::hypot(best.fit.calibration.centre_x_px - rec.centre_x_px,
                                             best.fit.calibration.centre_y_px - rec.centre_y_px);
      ok = indexed->accepted && same_zone(crystal, zone.uvw, best.zone) &&
           centre_error < centre_limit_px;
      seen += " [" + std::to_string(best.zone.u) + " " + std::to_string(best.zone.v) + " " +
              std::to_string(best.zone.w) + "], centre off " + std::to_string(centre_error);
    }
    right += ok ? 1 : 0;
    if (!ok) {
      std::printf("%s [%d %d %d] #%d: %s\n", zone.crystal.name.c_str(), zone.uvw[0], zone.uvw[1],
                  zone.uvw[2], p, seen.c_str());
    }
  }
  std::printf("%s: right in %d of %d\n", row.name.c_str(), right, row.patterns);
  return right;
}

class Recorded_Indexing : public testing::TestWithParam<Set_Row> {};
class Wrong_Crystal_Indexing : public testing::TestWithParam<Set_Row> {};

// Sets of recordings of known zones with halo, Poisson noise, a calibration several percent
// off and in turn a beam stop or clipping: the true zone comes first with the centre within a
// pixel in nine of ten.
TEST_P(Recorded_Indexing, IndexesTheTrueZone) {
  EXPECT_GE(right_in_set(GetParam()), required_share * GetParam().patterns);
}

// Told a wrong crystal, the indexing accepts no fit in nine of ten.
TEST_P(Wrong_Crystal_Indexing, AcceptsNoFit) {
  EXPECT_GE(right_in_set(GetParam()), required_share * GetParam().patterns);
}

// The same sets with the absences of the structure: hexagonal close packing leaves out 000l
// with l odd, yet 0 0 1 is a vector of the net the spots of magnesium [1 0 0] and [1 1 0]
// span; silicon leaves out 0 0 2 and rutile 0 1 0, vectors of the nets of theirs.
class Structure_Absences_Indexing : public testing::TestWithParam<Set_Row> {};

TEST_P(Structure_Absences_Indexing, IndexesTheTrueZone) {
  EXPECT_GE(right_in_set(GetParam()), required_share * GetParam().patterns);
}

std::vector<Set_Row> true_crystal_rows() {
  return {
      {"halo_3_percent_1k", test::Sim_Variant::plain, 1024, 20, 0.03, 0.04, false},
      {"beam_stop_1k", test::Sim_Variant::beam_stop, 1024, 20, 0.03, 0.04, false},
      {"saturated_1k", test::Sim_Variant::saturated, 1024, 20, 0.03, 0.04, false},
      {"calibration_8_percent_1k", test::Sim_Variant::plain, 1024, 20, 0.08, 0.10, false},
      {"halo_3_percent_2k", test::Sim_Variant::plain, 2048, 2, 0.03, 0.04, false},
      {"saturated_4k", test::Sim_Variant::saturated, 4096, 1, 0.03, 0.04, false},
  };
}

// The 1k sets told a wrong crystal, by its lattice and by its structure: the structure's
// absences leave fewer spots to miss.
std::vector<Set_Row> wrong_crystal_rows() {
  std::vector<Set_Row> rows;
  for (Set_Row row : true_crystal_rows()) {
    if (row.side_px == 1024) {
      row.wrong_crystal = true;
      rows.push_back(row);
      row.name += "_structure";
      row.absences_from_structure = true;
      rows.push_back(row);
    }
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, Recorded_Indexing, testing::ValuesIn(true_crystal_rows()),
                         test::Row_Name{});
// The 1k sets told the absences of the structure.
std::vector<Set_Row> structure_absence_rows() {
  std::vector<Set_Row> rows;
  for (Set_Row row : true_crystal_rows()) {
    if (row.side_px == 1024) {
      row.absences_from_structure = true;
      rows.push_back(row);
    }
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, Wrong_Crystal_Indexing, testing::ValuesIn(wrong_crystal_rows()),
                         test::Row_Name{});
INSTANTIATE_TEST_SUITE_P(Table, Structure_Absences_Indexing,
                         testing::ValuesIn(structure_absence_rows()), test::Row_Name{});

}  // namespace
}  // namespace orlenta
