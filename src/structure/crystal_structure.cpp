#include "structure/crystal_structure.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <sstream>

#include "base/units.h"

namespace orlenta {
namespace {

// The direct metric tensor G_ij = a_i . a_j, nm^2.
std::array<std::array<double, 3>, 3> direct_metric(const Unit_Cell& cell) {
  const double ca = std::cos(radians(cell.alpha));
  const double cb = std::cos(radians(cell.beta));
  const double cg = std::cos(radians(cell.gamma));
  return {{{cell.a * cell.a, cell.a * cell.b * cg, cell.a * cell.c * cb},
           {cell.a * cell.b * cg, cell.b * cell.b, cell.b * cell.c * ca},
           {cell.a * cell.c * cb, cell.b * cell.c * ca, cell.c * cell.c}}};
}

double wrap_unit(double x) {
  const double wrapped = x - std::floor(x);
  return wrapped >= 1.0 ? 0.0 : wrapped;
}

// The squared distance in nm^2 between two fractional positions, the difference taken to the
// nearest lattice translation along each axis; exact for the short distances it is used for.
double distance_squared(const std::array<std::array<double, 3>, 3>& metric,
                        const std::array<double, 3>& p, const std::array<double, 3>& q) {
  std::array<double, 3> d{};
  for (int i = 0; i < 3; ++i) {
    d[i] = p[i] - q[i];
    d[i] -= std::round(d[i]);
  }
  double sum = 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      sum += d[i] * metric[i][j] * d[j];
    }
  }
  return sum;
}

// Counts above this are no whole numbers of atoms in a cell, whatever a file says.
constexpr double max_whole_count = 1e9;

std::string count_text(double count) {
  const double rounded = std::round(count * 1000) / 1000;
  if (rounded == 1) {
    return "";
  }
  std::ostringstream out;
  out << rounded;
  return out.str();
}

}  // namespace

Result<std::vector<Cell_Atom>> expand_sites(const Unit_Cell& cell, const Space_Group& group,
                                            const std::vector<Structure_Site>& sites) {
  const auto metric = direct_metric(cell);
  const double tolerance_squared = special_position_tolerance_nm * special_position_tolerance_nm;
  const std::vector<Symmetry_Operation> ops = group.operations();
  std::vector<Cell_Atom> atoms;
  const Symmetry_Operation identity{
      {{{symmetry_denominator, 0, 0}, {0, symmetry_denominator, 0}, {0, 0, symmetry_denominator}}},
      {0, 0, 0}};
  for (std::size_t s = 0; s < sites.size(); ++s) {
    const std::size_t first = atoms.size();
    const std::array<double, 3>& fract = sites[s].fract;
    // Two images g x and h x coincide when h^-1 g x lies at x: a site that no operation but the
    // identity keeps in place has all its images apart, and needs no comparison of pairs.
    const bool special = std::ranges::any_of(ops, [&](const Symmetry_Operation& op) {
      return op != identity &&
             distance_squared(metric, apply(op, fract), fract) < tolerance_squared;
    });
    for (std::size_t o = 0; o < ops.size(); ++o) {
      std::array<double, 3> image = apply(ops[o], fract);
      for (double& x : image) {
        x = wrap_unit(x);
      }
      const bool placed =
          special &&
          std::any_of(atoms.begin() + static_cast<std::ptrdiff_t>(first), atoms.end(),
                      [&](const Cell_Atom& atom) {
                        return distance_squared(metric, atom.fract, image) < tolerance_squared;
                      });
      if (!placed) {
        atoms.push_back({static_cast<int>(s), static_cast<int>(o), image});
      }
    }
    if (atoms.size() > max_cell_atoms) {
      return failure("the cell holds more than " + std::to_string(max_cell_atoms) + " atoms (" +
                     std::to_string(sites.size()) + " sites, " + std::to_string(ops.size()) +
                     " symmetry operations), too many to compute");
    }
  }
  return atoms;
}

std::string formula_from_atoms(const std::vector<Structure_Site>& sites,
                               const std::vector<Cell_Atom>& atoms) {
  std::map<std::string, double> counts;
  for (const Cell_Atom& atom : atoms) {
    const Structure_Site& site = sites[static_cast<std::size_t>(atom.site)];
    counts[site.element] += site.occupancy;
  }
  // The common factor of the counts when all are whole numbers: Z of the cell.
  long common = 0;
  for (const auto& [element, count] : counts) {
    const double whole = std::round(count);
    if (!(std::fabs(count - whole) <= 1e-3 && whole >= 1 && whole <= max_whole_count)) {
      common = 1;
      break;
    }
    common = std::gcd(common, static_cast<long>(whole));
  }
  if (common < 1) {
    common = 1;
  }
  std::vector<std::string> order;
  const bool carbon = counts.contains("C");
  if (carbon) {
    order.push_back("C");
    if (counts.contains("H")) {
      order.push_back("H");
    }
  }
  for (const auto& [element, count] : counts) {
    if (!(carbon && (element == "C" || element == "H"))) {
      order.push_back(element);
    }
  }
  std::string formula;
  for (const std::string& element : order) {
    if (!formula.empty()) {
      formula += ' ';
    }
    formula += element + count_text(counts[element] / static_cast<double>(common));
  }
  return formula;
}

}  // namespace orlenta
