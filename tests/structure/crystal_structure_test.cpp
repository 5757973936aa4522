#include "structure/crystal_structure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;

struct Formula_Row {
  std::string name;
  std::vector<std::pair<std::string, double>> atoms;  // element and occupancy of each atom
  std::string formula;
};

class Formula_From_Atoms : public ::testing::TestWithParam<Formula_Row> {};

// Counts are divided by their common factor when all are whole; counts no cell holds are
// written as they are, never cast to a whole number.
TEST_P(Formula_From_Atoms, counts_the_cell) {
  const Formula_Row& row = GetParam();
  std::vector<Structure_Site> sites;
  std::vector<Cell_Atom> atoms;
  for (const auto& [element, occupancy] : row.atoms) {
    Structure_Site site;
    site.element = element;
    site.occupancy = occupancy;
    atoms.push_back({static_cast<int>(sites.size()), 0, {}});
    sites.push_back(site);
  }
  EXPECT_EQ(formula_from_atoms(sites, atoms), row.formula);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, Formula_From_Atoms,
    ::testing::Values(
        Formula_Row{"corundum", {{"Al", 1}, {"Al", 1}, {"O", 1}, {"O", 1}, {"O", 1}}, "Al2 O3"},
        Formula_Row{"hill_order", {{"O", 1}, {"H", 1}, {"H", 1}, {"C", 1}}, "C H2 O"},
        Formula_Row{"partial", {{"Fe", 0.5}, {"O", 1}}, "Fe0.5 O"},
        Formula_Row{"huge_occupancy", {{"C", 1e300}, {"O", 2}}, "C1e+300 O2"},
        Formula_Row{"occupancy_not_a_number",
                    {{"C", std::numeric_limits<double>::quiet_NaN()}, {"O", 2}},
                    "Cnan O2"}),
    test::Row_Name{});

}  // namespace
}  // namespace orlenta
