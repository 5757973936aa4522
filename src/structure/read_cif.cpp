#include "structure/read_cif.h"

#include <gemmi/c4322.hpp>
#include <gemmi/cif.hpp>
#include <gemmi/smcif.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <vector>

#include "control/cell_admission.h"
#include "control/crystal_catalogue.h"
#include "control/units.h"

namespace orlenta {
namespace {

namespace cif = gemmi::cif;

constexpr std::string_view source_name = "cif";
constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

// gemmi and its parser prefix a message with "source:line" or "source:line:column"; the
// reader says "line N" instead.
std::string with_line(const std::string& message) {
  const std::string prefix = std::string(source_name) + ":";
  if (message.rfind(prefix, 0) != 0) {
    return message;
  }
  std::size_t pos = prefix.size();
  std::size_t digits = pos;
  while (digits < message.size() && std::isdigit(static_cast<unsigned char>(message[digits]))) {
    ++digits;
  }
  if (digits == pos) {
    return message;
  }
  std::string line = message.substr(pos, digits - pos);
  pos = digits;
  if (pos < message.size() && message[pos] == ':') {
    std::size_t column = pos + 1;
    while (column < message.size() && std::isdigit(static_cast<unsigned char>(message[column]))) {
      ++column;
    }
    pos = column;
  }
  while (pos < message.size() && (message[pos] == ':' || message[pos] == ' ')) {
    ++pos;
  }
  return "line " + line + ": " + message.substr(pos);
}

bool same_name(std::string_view x, std::string_view y) {
  return std::ranges::equal(x, y, [](char p, char q) {
    return std::tolower(static_cast<unsigned char>(p)) ==
           std::tolower(static_cast<unsigned char>(q));
  });
}

// "line N: " for the item holding `tag`, or nothing when the block has no such tag.
std::string line_prefix(cif::Block& block, const std::string& tag) {
  cif::Column column = block.find_values(tag);
  if (column.item() == nullptr || column.item()->line_number <= 0) {
    return "";
  }
  return "line " + std::to_string(column.item()->line_number) + ": ";
}

// The first non-null value of the first of `tags` that the block has.
struct Tag_Value {
  std::string tag;
  std::string value;
};
std::optional<Tag_Value> first_value(cif::Block& block, std::initializer_list<const char*> tags) {
  for (const char* tag : tags) {
    cif::Column column = block.find_values(tag);
    if (column.item() != nullptr && column.length() > 0 && !cif::is_null(column[0])) {
      return Tag_Value{tag, cif::as_string(column[0])};
    }
  }
  return std::nullopt;
}

bool has_cell_and_atoms(cif::Block& block) {
  return block.find_values("_cell_length_a").item() != nullptr &&
         block.find_values("_atom_site_fract_x").item() != nullptr;
}

Result<Unit_Cell> read_cell(cif::Block& block) {
  struct Entry {
    const char* tag;
    double Unit_Cell::*member;
    bool angle;
  };
  constexpr std::array<Entry, 6> entries{{
      {"_cell_length_a", &Unit_Cell::a, false},
      {"_cell_length_b", &Unit_Cell::b, false},
      {"_cell_length_c", &Unit_Cell::c, false},
      {"_cell_angle_alpha", &Unit_Cell::alpha, true},
      {"_cell_angle_beta", &Unit_Cell::beta, true},
      {"_cell_angle_gamma", &Unit_Cell::gamma, true},
  }};
  Unit_Cell cell;
  for (const Entry& entry : entries) {
    cif::Column column = block.find_values(entry.tag);
    if (column.item() == nullptr || column.length() == 0 || cif::is_null(column[0])) {
      // A missing angle is a right angle, as the CIF dictionary says.
      if (entry.angle) {
        cell.*entry.member = right_angle_degrees;
        continue;
      }
      return failure(line_prefix(block, entry.tag) + "no cell: " + entry.tag + " is not given");
    }
    const double value = cif::as_number(column[0]);
    const bool in_range =
        entry.angle ? value > 0 && value < max_angle_degrees : std::isfinite(value) && value > 0;
    if (!in_range) {
      return failure(line_prefix(block, entry.tag) + entry.tag + " '" + column[0] +
                     "' is not a usable " + (entry.angle ? "angle" : "length"));
    }
    cell.*entry.member = entry.angle ? value : value / angstrom_per_nm;
  }
  if (!(cell_volume_root_argument(cell.alpha, cell.beta, cell.gamma) > 0)) {
    return failure(line_prefix(block, "_cell_angle_alpha") + "the cell angles form no cell");
  }
  return cell;
}

Result<Space_Group> read_space_group(cif::Block& block, const Unit_Cell& cell) {
  for (const char* tag : {"_space_group_symop_operation_xyz", "_symmetry_equiv_pos_as_xyz",
                          "_space_group_symop.operation_xyz"}) {
    cif::Column column = block.find_values(tag);
    if (column.item() == nullptr || column.length() == 0) {
      continue;
    }
    std::vector<std::string> triplets;
    for (const std::string& value : column) {
      triplets.push_back(cif::as_string(value));
    }
    Result<Space_Group> group = space_group_from_triplets(triplets);
    if (!group) {
      return failure(line_prefix(block, tag) + group.error());
    }
    if (group->number == 0) {
      // An unusual setting: the operations rule; the file's symbol and number name it.
      if (auto hm =
              first_value(block, {"_space_group_name_H-M_alt", "_symmetry_space_group_name_H-M"})) {
        group->symbol = hm->value;
      }
      if (auto number =
              first_value(block, {"_space_group_IT_number", "_symmetry_Int_Tables_number"})) {
        const double n = cif::as_number(number->value);
        if (n >= 1 && n <= 230 && n == std::floor(n)) {
          group->number = static_cast<int>(n);
        }
      }
    }
    return group;
  }
  if (auto hall = first_value(block, {"_space_group_name_Hall", "_symmetry_space_group_name_Hall",
                                      "_space_group.name_Hall"})) {
    Result<Space_Group> group = space_group_from_hall(hall->value);
    if (!group) {
      return failure(line_prefix(block, hall->tag) + group.error());
    }
    return group;
  }
  if (auto name = first_value(block, {"_space_group_name_H-M_alt", "_symmetry_space_group_name_H-M",
                                      "_space_group.name_H-M_alt", "_space_group_IT_number",
                                      "_symmetry_Int_Tables_number", "_space_group.IT_number"})) {
    Result<Space_Group> group = space_group_from_name(name->value, cell.alpha, cell.gamma);
    if (!group) {
      return failure(line_prefix(block, name->tag) + group.error());
    }
    return group;
  }
  return failure(
      "no space group: the block gives no symmetry operations, Hall or Hermann-Mauguin "
      "symbol or number");
}

Result<std::vector<Structure_Site>> read_sites(cif::Block& block,
                                               const gemmi::SmallStructure& small) {
  const std::string where = line_prefix(block, "_atom_site_fract_x");
  if (small.sites.empty() || block.find_values("_atom_site_fract_x").item() == nullptr) {
    return failure(where + "no atoms: the block lists no atom sites with fractional coordinates");
  }
  constexpr double angstrom2_per_nm2 = angstrom_per_nm * angstrom_per_nm;
  std::vector<Structure_Site> sites;
  sites.reserve(small.sites.size());
  for (const gemmi::SmallStructure::Site& from : small.sites) {
    const std::string name = "atom site '" + from.label + "'";
    if (!std::isfinite(from.fract.x) || !std::isfinite(from.fract.y) ||
        !std::isfinite(from.fract.z)) {
      return failure(where + name + " has no fractional coordinates");
    }
    if (from.element == gemmi::El::X) {
      return failure(where + name + ": unknown element '" + from.type_symbol + "'");
    }
    if (!gemmi::C4322<double>::has(from.element.elem)) {
      return failure(where + name + ": no electron scattering factor for " + from.element.name());
    }
    if (!std::isfinite(from.occ) || from.occ < 0) {
      return failure(where + name + " has an occupancy that is not a fraction");
    }
    if (!std::isfinite(from.u_iso)) {
      return failure(where + name + " has a displacement that is not a number");
    }
    Structure_Site site;
    site.label = from.label;
    site.type_symbol = from.type_symbol;
    site.element = from.element.name();
    site.atomic_number = from.element.atomic_number();
    site.charge = from.charge;
    site.fract = {from.fract.x, from.fract.y, from.fract.z};
    site.occupancy = from.occ;
    site.displacement.u_iso = from.u_iso / angstrom2_per_nm2;
    if (from.aniso.nonzero()) {
      const gemmi::SMat33<double>& u = from.aniso;
      site.displacement.anisotropic = true;
      site.displacement.u_aniso = {u.u11 / angstrom2_per_nm2, u.u22 / angstrom2_per_nm2,
                                   u.u33 / angstrom2_per_nm2, u.u12 / angstrom2_per_nm2,
                                   u.u13 / angstrom2_per_nm2, u.u23 / angstrom2_per_nm2};
      if (site.displacement.u_iso == 0) {
        site.displacement.u_iso = (u.u11 + u.u22 + u.u33) / 3 / angstrom2_per_nm2;
      }
    }
    sites.push_back(std::move(site));
  }
  return sites;
}

Result<Crystal_Structure> structure_from_block(cif::Block& block) {
  Result<Unit_Cell> cell = read_cell(block);
  if (!cell) {
    return failure(cell.error());
  }
  const gemmi::SmallStructure small = gemmi::make_small_structure_from_block(block);
  Result<std::vector<Structure_Site>> sites = read_sites(block, small);
  if (!sites) {
    return failure(sites.error());
  }
  Result<Space_Group> group = read_space_group(block, *cell);
  if (!group) {
    return failure(group.error());
  }
  Crystal_Structure structure;
  structure.cell = *cell;
  structure.space_group = std::move(*group);
  structure.sites = std::move(*sites);
  structure.atoms = expand_sites(structure.cell, structure.space_group, structure.sites);
  if (auto name = first_value(block, {"_chemical_name_common", "_chemical_name_mineral",
                                      "_chemical_name_systematic"})) {
    structure.name = name->value;
  } else {
    structure.name = block.name;
  }
  if (auto formula = first_value(block, {"_chemical_formula_sum"})) {
    structure.formula = formula->value;
  } else {
    structure.formula = formula_from_atoms(structure.sites, structure.atoms);
  }
  return structure;
}

Result<Crystal_Structure> read_document(std::string_view text,
                                        const std::optional<std::string>& wanted) {
  if (text.size() > max_cif_bytes) {
    return failure("the file is larger than " + std::to_string(max_cif_bytes / (1024 * 1024)) +
                   " MB");
  }
  if (text.starts_with(utf8_byte_order_mark)) {
    text.remove_prefix(utf8_byte_order_mark.size());
  }
  if (text.find('\0') != std::string_view::npos) {
    return failure("not a CIF: the file holds binary data");
  }
  cif::Document document =
      cif::read_memory(text.data(), text.size(), std::string(source_name).c_str());
  if (document.blocks.empty()) {
    return failure("not a CIF: no data block");
  }
  if (wanted) {
    for (cif::Block& block : document.blocks) {
      if (same_name(block.name, *wanted)) {
        return structure_from_block(block);
      }
    }
    std::string names;
    for (const cif::Block& block : document.blocks) {
      names += (names.empty() ? "" : ", ") + block.name;
    }
    return failure("no data block named '" + *wanted + "' (the file has " + names + ")");
  }
  for (cif::Block& block : document.blocks) {
    if (has_cell_and_atoms(block)) {
      return structure_from_block(block);
    }
  }
  // No block qualifies: the first one tells what is missing.
  return structure_from_block(document.blocks.front());
}

}  // namespace

Result<Crystal_Structure> read_cif_text(std::string_view text, std::optional<std::string> block) {
  try {
    return read_document(text, block);
  } catch (const std::exception& e) {
    return failure(with_line(e.what()));
  } catch (...) {
    return failure("the file could not be read");
  }
}

Result<Crystal_Structure> read_cif_file(const std::string& path, std::optional<std::string> block) {
  try {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
      return failure("cannot open the file: " + error.message());
    }
    if (size > max_cif_bytes) {
      return failure("the file is larger than " + std::to_string(max_cif_bytes / (1024 * 1024)) +
                     " MB");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      return failure("cannot open the file");
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    if (static_cast<std::uintmax_t>(in.gcount()) != size) {
      return failure("cannot read the whole file");
    }
    return read_cif_text(text, std::move(block));
  } catch (const std::exception& e) {
    return failure(std::string("the file could not be read: ") + e.what());
  } catch (...) {
    return failure("the file could not be read");
  }
}

}  // namespace orlenta
