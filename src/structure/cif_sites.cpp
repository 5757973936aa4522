/*
 * Builds the atom sites of a block in two passes. The first turns each row of the _atom_site_ loop
 * into a site with element, position, occupancy and isotropic displacement; the second finds the
 * site of each _atom_site_aniso_ row by its label and adds the tensor, so it can run only once the
 * list is complete. Displacements are worked out in angstrom^2, as the file has them, and divided
 * down to nm^2 when stored. The first value that cannot be used ends the read with a message
 * naming the site, while values pulled back to a limit add a warning and the read goes on.
 */
#include "structure/cif_sites.h"

#include <gemmi/c4322.hpp>
#include <gemmi/elem.hpp>
#include <gemmi/small.hpp>

#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>

#include "base/units.h"
#include "structure/cif_block.h"
#include "structure/cif_number.h"
#include "structure/element_from_label.h"

namespace orlenta {
namespace {

namespace cif = gemmi::cif;

// 8 pi^2 is about 78.96, so B = 0.79 angstrom^2 is U = 0.01 angstrom^2, stored as 0.0001 nm^2.
constexpr double eight_pi_squared = 8 * std::numbers::pi * std::numbers::pi;
constexpr double two_pi_squared = 2 * std::numbers::pi * std::numbers::pi;
constexpr double angstrom2_per_nm2 = angstrom_per_nm * angstrom_per_nm;
constexpr double full_occupancy = 1.0;

// The stream's default of six significant digits keeps messages short: 1.02 reads "1.02", where
// std::to_string gives "1.020000".
std::string shown(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// A value of the row: absent or null, a number, or text that is no number.
struct Cell_Value {
  // Given without a number marks text such as "4.x", which is an error, while an occupancy or
  // displacement that is not given takes its default.
  bool given = false;
  std::optional<Cif_Number> number;
};

// has2 is false both for an optional column the loop lacks and for "?" or ".", so callers need not
// tell these apart. as_string takes off quotes before the number is parsed.
Cell_Value value_of(const cif::Table::Row& row, std::size_t column) {
  if (!row.has2(column)) {
    return {};
  }
  return {true, parse_cif_number(cif::as_string(row[column]))};
}

// The element and charge a type symbol gives, as gemmi splits "Fe3+" or "O2-".
struct Element_Charge {
  // gemmi fills these two members by name. X stands for an element not recognised, which
  // site_element tests for.
  gemmi::Element element{gemmi::El::X};
  int charge = 0;
};

// The reciprocal lengths a*, b*, c* in 1/angstrom of a cell in nm and degrees.
std::array<double, 3> reciprocal_per_angstrom(const Unit_Cell& cell) {
  const double a = cell.a * angstrom_per_nm;
  const double b = cell.b * angstrom_per_nm;
  const double c = cell.c * angstrom_per_nm;
  const double ca = std::cos(radians(cell.alpha));
  const double cb = std::cos(radians(cell.beta));
  const double cg = std::cos(radians(cell.gamma));
  // The angles must enclose a volume, or the root is zero or not a number. With right angles the
  // cosines vanish and a* is 1/a: a = 0.5 nm is 5 angstrom and gives 0.2 per angstrom.
  const double volume = a * b * c * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
  return {b * c * std::sin(radians(cell.alpha)) / volume,
          a * c * std::sin(radians(cell.beta)) / volume,
          a * b * std::sin(radians(cell.gamma)) / volume};
}

// U11 U22 U33 U12 U13 U23 positive definite, by the leading minors.
bool positive_definite(const std::array<double, 6>& u) {
  // u[3], u[4] and u[5] are U12, U13 and U23. With U11 = U22 = 0.01 and U12 = 0.02 this minor is
  // 0.0001 - 0.0004, below zero, and the tensor is refused.
  const double minor2 = u[0] * u[1] - u[3] * u[3];
  const double det = u[0] * (u[1] * u[2] - u[5] * u[5]) - u[3] * (u[3] * u[2] - u[5] * u[4]) +
                     u[4] * (u[3] * u[5] - u[1] * u[4]);
  return u[0] > 0 && minor2 > 0 && det > 0;
}

// The values are column numbers, so their order must match the tag list in read_cif_sites. The
// three fract columns must stay adjacent, because the reader steps through them as fract_x + axis.
enum Site_Column { label, type_symbol, fract_x, fract_y, fract_z, u_iso, b_iso, occupancy };

// The element of a site: from its type symbol when the file gives one, else from its label.
Result<Element_Charge> site_element(const std::string& name, const std::string& label,
                                    const std::string& type) {
  Element_Charge element;
  if (!type.empty()) {
    gemmi::split_element_and_charge(type, &element);
    // A symbol gemmi does not know is read by the label rule, which takes "Wat" as oxygen. If that
    // fails too, the site is refused without trying its label.
    if (element.element == gemmi::El::X) {
      if (const std::optional<int> read = element_from_label(type)) {
        element.element = gemmi::Element(*read);
      } else {
        return failure(name + ": unknown element '" + type + "'");
      }
    }
  } else if (const std::optional<int> read = element_from_label(label)) {
    element.element = gemmi::Element(*read);
  } else {
    return failure(name + ": the label names no element and the file gives no " +
                   "_atom_site_type_symbol");
  }
  // Deuterium becomes hydrogen here, so the site carries the name H and formula_from_atoms counts
  // the two together.
  if (element.element == gemmi::El::D) {
    element.element = gemmi::El::H;
  }
  if (!gemmi::C4322<double>::has(element.element.elem)) {
    return failure(name + ": no electron scattering factor for " + element.element.name());
  }
  return element;
}

// The occupancy of a site: 1 when the file gives none, a value above 1 within its su taken as 1.
Result<double> site_occupancy(const std::string& name, const Cell_Value& given,
                              std::vector<std::string>& warnings) {
  if (!given.given) {
    return full_occupancy;
  }
  if (!given.number) {
    return failure(name + " has an occupancy that is not a number");
  }
  const Cif_Number& n = *given.number;
  // A negative occupancy fails whatever its su; only the upper limit has a tolerance.
  if (n.value < 0) {
    return failure(name + " has a negative occupancy " + shown(n.value));
  }
  if (n.value > full_occupancy) {
    // 1.02(3) reaches down to 0.99 and is taken as 1, but 1.02(1) reaches only 1.01 and fails.
    // Without an su, every value above 1 fails.
    if (n.value - n.su > full_occupancy) {
      return failure(name + " has an occupancy of " + shown(n.value) + ", above 1");
    }
    warnings.push_back(name + ": occupancy " + shown(n.value) + " taken as 1");
    return full_occupancy;
  }
  return n.value;
}

// U_iso in angstrom^2 from U or B; 0 when the file gives neither, a negative value within its su
// taken as 0.
Result<double> site_u_iso(const std::string& name, const Cell_Value& u, const Cell_Value& b,
                          std::vector<std::string>& warnings) {
  // U wins when both are given: B is read only where U is absent or null, so a U that is no number
  // fails even beside a usable B.
  const bool from_b = !u.given && b.given;
  const Cell_Value& given = from_b ? b : u;
  if (!given.given) {
    return 0.0;
  }
  if (!given.number) {
    return failure(name + " has a displacement that is not a number");
  }
  const double scale = from_b ? 1 / eight_pi_squared : 1.0;
  const double value = given.number->value * scale;
  if (value < 0) {
    // Value and su are compared in the file's own unit, before the scale. -0.001(2) reaches 0.001
    // and becomes 0, while -0.005(2) stays below zero and fails.
    if (given.number->value + given.number->su < 0) {
      return failure(name + " has a negative displacement " + (from_b ? "B" : "U") + " = " +
                     shown(given.number->value));
    }
    warnings.push_back(name + ": negative displacement taken as 0");
    return 0.0;
  }
  return value;
}

// The three ways the _atom_site_aniso_ loop writes a tensor: U^ij (angstrom^2), B^ij = 8 pi^2 U^ij,
// and beta_ij = 2 pi^2 a*_i a*_j U^ij (dimensionless, a* in 1/angstrom).
enum class Aniso_Form { u, b, beta };
struct Aniso_Kind {
  std::string_view name;
  Aniso_Form form;
  std::array<const char*, 6> tags;  // U11 U22 U33 U12 U13 U23
};
// The order sets both the column layout and the precedence: read_aniso takes the first kind that
// has a value in the row. The "?" makes a tag optional to gemmi, so a loop may hold just one kind.
constexpr std::array<Aniso_Kind, 3> aniso_kinds{{
    {"U", Aniso_Form::u, {"?U_11", "?U_22", "?U_33", "?U_12", "?U_13", "?U_23"}},
    {"B", Aniso_Form::b, {"?B_11", "?B_22", "?B_33", "?B_12", "?B_13", "?B_23"}},
    {"beta",
     Aniso_Form::beta,
     {"?beta_11", "?beta_22", "?beta_33", "?beta_12", "?beta_13", "?beta_23"}},
}};
// U11 U22 U33 U12 U13 U23: the axes of each component.
constexpr std::size_t tensor_components = 6;
constexpr std::array<std::array<std::size_t, 2>, tensor_components> tensor_axes{
    {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}}};

Result<void> read_aniso(cif::Block& block, const Unit_Cell& cell,
                        std::vector<Structure_Site>& sites) {
  // Only the label is required. A block without this loop is no error, and its sites stay
  // isotropic.
  std::vector<std::string> tags{"label"};
  for (const Aniso_Kind& kind : aniso_kinds) {
    tags.insert(tags.end(), kind.tags.begin(), kind.tags.end());
  }
  cif::Table table = block.find("_atom_site_aniso_", tags);
  if (!table.ok()) {
    return {};
  }
  const std::string where = cif_block::line_prefix(block, "_atom_site_aniso_label");
  std::map<std::string, std::size_t> by_label;
  for (std::size_t s = 0; s < sites.size(); ++s) {
    // emplace keeps the first entry, so a tensor goes to the first site that bears a repeated
    // label.
    by_label.emplace(sites[s].label, s);
  }
  const std::array<double, 3> reciprocal = reciprocal_per_angstrom(cell);
  for (const cif::Table::Row row : table) {
    const auto found = by_label.find(row.str(0));
    // A row whose label matches no site is passed over without a warning.
    if (found == by_label.end()) {
      continue;
    }
    Structure_Site& site = sites[found->second];
    const std::string name = "atom site '" + site.label + "'";
    for (std::size_t k = 0; k < aniso_kinds.size(); ++k) {
      // Column 0 is the label, so U starts at 1, B at 7 and beta at 1 + 6 * 2 = 13.
      const std::size_t first_column = 1 + tensor_components * k;
      bool given = false;
      for (std::size_t i = 0; i < tensor_components; ++i) {
        given = given || row.has2(first_column + i);
      }
      if (!given) {
        continue;
      }
      std::array<double, tensor_components> u{};
      for (std::size_t i = 0; i < tensor_components; ++i) {
        const Cell_Value value = value_of(row, first_column + i);
        if (value.given && !value.number) {
          return failure(where + name + " has an anisotropic displacement that is not a number");
        }
        // A component left out of a tensor that is otherwise given counts as 0.
        const double raw = value.number ? value.number->value : 0.0;
        const auto [p, q] = tensor_axes[i];
        switch (aniso_kinds[k].form) {
          case Aniso_Form::u:
            u[i] = raw;
            break;
          case Aniso_Form::b:
            u[i] = raw / eight_pi_squared;
            break;
          case Aniso_Form::beta:
            // beta_11 = 0.0079 with a* = 0.2 per angstrom gives 0.0079 / (19.74 * 0.04), about
            // 0.01 angstrom^2.
            u[i] = raw / (two_pi_squared * reciprocal[p] * reciprocal[q]);
            break;
        }
      }
      // A tensor of zeros would fail the test for positive definiteness. It is taken as no tensor
      // instead, and the site keeps its isotropic value.
      if (std::ranges::all_of(u, [](double x) { return x == 0; })) {
        break;
      }
      if (!positive_definite(u)) {
        return failure(where + name + " has anisotropic displacements (" +
                       std::string(aniso_kinds[k].name) + ") that are not positive definite");
      }
      site.displacement.anisotropic = true;
      for (std::size_t i = 0; i < tensor_components; ++i) {
        site.displacement.u_aniso[i] = u[i] / angstrom2_per_nm2;
      }
      // An isotropic value from the site loop is kept; 0 is filled with the mean of the diagonal.
      // 0.01, 0.02 and 0.03 angstrom^2 give 0.02, stored as 0.0002 nm^2.
      if (site.displacement.u_iso == 0) {
        site.displacement.u_iso = (u[0] + u[1] + u[2]) / 3 / angstrom2_per_nm2;
      }
      break;
    }
  }
  return {};
}

}  // namespace

Result<std::vector<Structure_Site>> read_cif_sites(cif::Block& block, const Unit_Cell& cell,
                                                   std::vector<std::string>& warnings) {
  const std::string where = cif_block::line_prefix(block, "_atom_site_fract_x");
  cif::Table table =
      block.find("_atom_site_", {"label", "?type_symbol", "?fract_x", "?fract_y", "?fract_z",
                                 "?U_iso_or_equiv", "?B_iso_or_equiv", "?occupancy"});
  // The fract tags are optional, so the table is valid without them, and the x column has to be
  // looked up by itself to tell a loop without positions.
  if (!table.ok() || table.length() == 0 ||
      block.find_values("_atom_site_fract_x").item() == nullptr) {
    return failure(where + "no atoms: the block lists no atom sites with fractional coordinates");
  }
  // Each site is at least one atom of the cell: a longer list is refused before it is read.
  if (table.length() > max_cell_atoms) {
    return failure(where + "the block lists " + std::to_string(table.length()) +
                   " atom sites, more than the " + std::to_string(max_cell_atoms) +
                   " atoms a cell may hold");
  }
  std::vector<Structure_Site> sites;
  sites.reserve(table.length());
  for (const cif::Table::Row row : table) {
    Structure_Site site;
    site.label = row.str(label);
    const std::string name = "atom site '" + site.label + "'";
    // A null symbol becomes empty, which sends site_element to the label.
    site.type_symbol = row.has2(type_symbol) ? row.str(type_symbol) : "";
    Result<Element_Charge> element = site_element(where + name, site.label, site.type_symbol);
    if (!element) {
      return failure(element.error());
    }
    site.element = element->element.name();
    site.atomic_number = element->element.atomic_number();
    site.charge = element->charge;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      const Cell_Value value = value_of(row, fract_x + axis);
      // The number is missing both for a null value and for text, and a position has no default to
      // fall back on.
      if (!value.number) {
        return failure(where + name + " has no fractional coordinates");
      }
      site.fract[axis] = value.number->value;
    }
    Result<double> occ = site_occupancy(where + name, value_of(row, occupancy), warnings);
    if (!occ) {
      return failure(occ.error());
    }
    site.occupancy = *occ;
    Result<double> u =
        site_u_iso(where + name, value_of(row, u_iso), value_of(row, b_iso), warnings);
    if (!u) {
      return failure(u.error());
    }
    site.displacement.u_iso = *u / angstrom2_per_nm2;
    sites.push_back(std::move(site));
  }
  // This comes after the loop because the tensors are matched against the finished list and look
  // at the u_iso already set.
  if (Result<void> aniso = read_aniso(block, cell, sites); !aniso) {
    return failure(aniso.error());
  }
  return sites;
}

}  // namespace orlenta
