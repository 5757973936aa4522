// Every space group and setting of gemmi's table: a general position expanded with the group's
// operations, the |F| of its unit point scatterers over reflections up to order 6, against the
// group's reflection conditions as gemmi states them.
#include <gtest/gtest.h>
#include <gemmi/symmetry.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <string>

#include "structure/absence.h"
#include "structure/crystal_structure.h"
#include "structure/structure_factor.h"

namespace orlenta {
namespace {

// The conditions act on rows (screw axes: 00l with l = 6n needs l to 6), on zones and diagonals
// (glide planes: 0kl, hhl, h-hl, ... with conditions modulo 4 at most) and on all reflections
// (centring, modulo 3 at most); the sample covers each up to where its conditions repeat.
// Friedel mates share their absence and |F|, so one of each pair is enough.
constexpr int highest_row_index = 6;
constexpr int highest_zone_index = 4;
constexpr int highest_general_index = 2;
// Unit scatterers at a general position: an allowed |F| is of the order of sqrt(N) or more,
// an absent one cancels to rounding, far below this per atom.
constexpr double vanishing_per_atom = 1e-9;

// A cell of the group's own shape, lengths in nm: the expansion measures distances with it.
Unit_Cell cell_for(const gemmi::SpaceGroup& sg) {
  if (sg.ext == 'R') {
    return {0.9, 0.9, 0.9, 70, 70, 70};
  }
  switch (sg.crystal_system()) {
    case gemmi::CrystalSystem::Trigonal:
    case gemmi::CrystalSystem::Hexagonal:
      return {0.9, 0.9, 1.3, 90, 90, 120};
    case gemmi::CrystalSystem::Cubic:
      return {1.1, 1.1, 1.1, 90, 90, 90};
    default:
      return {0.9, 1.0, 1.1, 90, 90, 90};
  }
}

bool in_sample(int h, int k, int l) {
  const bool first_of_pair = l > 0 || (l == 0 && (k > 0 || (k == 0 && h > 0)));
  if (!first_of_pair) {
    return false;
  }
  std::array<int, 3> m{std::abs(h), std::abs(k), std::abs(l)};
  std::ranges::sort(m);
  const bool row = m[0] == 0 && m[1] == 0;
  const bool zone_or_diagonal = m[0] == 0 || m[0] == m[1] || m[1] == m[2];
  return row || (zone_or_diagonal && m[2] <= highest_zone_index) || m[2] <= highest_general_index;
}

bool centring_forbids(const gemmi::GroupOps& ops, const gemmi::Op::Miller& hkl) {
  for (const auto& t : ops.cen_ops) {
    if (gemmi::GroupOps::has_phase_shift(t, hkl)) {
      return true;
    }
  }
  return false;
}

TEST(Absence_Table, every_group_vanishes_exactly_where_its_conditions_say) {
  int groups = 0;
  for (const gemmi::SpaceGroup& sg : gemmi::spacegroup_tables::main) {
    const std::string name = sg.xhm() + " (" + sg.hall + ")";
    const gemmi::GroupOps reference = sg.operations();
    Result<Space_Group> group = space_group_from_hall(sg.hall);
    ASSERT_TRUE(group.ok()) << name;
    ASSERT_EQ(group->number, sg.number) << name;

    Crystal_Structure structure;
    structure.cell = cell_for(sg);
    structure.space_group = *group;
    Structure_Site site;
    site.element = "Si";
    site.atomic_number = 14;
    site.fract = {0.0618, 0.2137, 0.3779};
    structure.sites = {site};
    structure.atoms = expand_sites(structure.cell, structure.space_group, structure.sites).value();
    ASSERT_EQ(structure.atoms.size(), static_cast<std::size_t>(reference.order())) << name;

    const Structure_Factor_Model factors =
        make_structure_factor_model(structure, Scatterers::unit_point);
    const Absence_Rules rules(structure.space_group);
    const double tolerance = vanishing_per_atom * static_cast<double>(structure.atoms.size());
    for (int h = -highest_row_index; h <= highest_row_index; ++h) {
      for (int k = -highest_row_index; k <= highest_row_index; ++k) {
        for (int l = -highest_row_index; l <= highest_row_index; ++l) {
          if (!in_sample(h, k, l)) {
            continue;
          }
          const gemmi::Op::Miller hkl{h, k, l};
          const bool absent = reference.is_systematically_absent(hkl);
          const double f = std::abs(factors(h, k, l));
          const Absence absence = rules.classify(h, k, l);
          const Absence expected = !absent                            ? Absence::allowed
                                   : centring_forbids(reference, hkl) ? Absence::centring
                                                                      : Absence::symmetry;
          if ((f < tolerance) != absent || absence != expected) {
            ADD_FAILURE() << name << " (" << h << " " << k << " " << l << "): |F| = " << f
                          << ", gemmi absent " << absent << ", class " << static_cast<int>(absence);
            return;
          }
        }
      }
    }
    ++groups;
  }
  // All 230 groups, with their other settings and origin choices.
  EXPECT_GE(groups, 530);
}

}  // namespace
}  // namespace orlenta
