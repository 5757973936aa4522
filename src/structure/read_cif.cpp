/*
 * Turns the text of a CIF into a crystal structure. A file is size-checked and loaded, then
 * follows the same path as text given directly: the parser yields data blocks, one block is
 * picked, and its cell, sites and space group are read in that order because the later steps take
 * the cell. Sites and group together are then expanded into the atoms of the cell. Problems the
 * reader can work around go to the structure's warnings; the others come back as failures, and
 * exceptions from the parser are turned into failures at the two public entry points.
 */
#include "structure/read_cif.h"

#include <gemmi/cif.hpp>
#include <gemmi/numb.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "crystal/cell_admission.h"
#include "crystal/crystal_catalogue.h"
#include "structure/cif_block.h"
#include "structure/cif_number.h"
#include "structure/cif_sites.h"
#include "structure/letter_case.h"
#include "structure/symmetry_triplet.h"

namespace orlenta {
namespace {

namespace cif = gemmi::cif;
using cif_block::first_value;
using cif_block::line_prefix;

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
  // The prefix without a number after it is no position, so the message stays whole.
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

// Looks for the two tags and not at their values, so a block whose cell length is "?" still
// qualifies here and is refused later by read_cell with a reason.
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
  // Member pointers let one loop read lengths and angles alike; the flag chooses the range, the
  // unit and what a missing value means.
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
    const std::optional<Cif_Number> number = parse_cif_number(cif::as_string(column[0]));
    // NaN fails both range tests below, so an unreadable number and one out of range end in the
    // same failure.
    const double value = number ? number->value : std::nan("");
    const bool in_range =
        entry.angle ? value > 0 && value < max_angle_degrees : std::isfinite(value) && value > 0;
    if (!in_range) {
      return failure(line_prefix(block, entry.tag) + entry.tag + " '" + column[0] +
                     "' is not a usable " + (entry.angle ? "angle" : "length"));
    }
    // Angles stay in degrees, while lengths are converted from the angstroms of a CIF to nm.
    cell.*entry.member = entry.angle ? value : angstrom_to_nm(*number);
  }
  // Angles that are fine one by one may still not close: 30, 30 and 90 cannot, because gamma must
  // be smaller than alpha + beta. The negated comparison also refuses a NaN.
  if (!(cell_volume_root_argument(cell.alpha, cell.beta, cell.gamma) > 0)) {
    return failure(line_prefix(block, "_cell_angle_alpha") + "the cell angles form no cell");
  }
  return cell;
}

// The group the block names by its Hall symbol, else its Hermann-Mauguin symbol, else its
// number; nothing when it names none.
struct Named_Group {
  std::string tag;
  std::string value;
  Result<Space_Group> group;
};
// A symbol that cannot be resolved is still returned, with the failure inside Named_Group. The
// caller can then prefer a usable symmetry loop and report the bad symbol only when there is none.
std::optional<Named_Group> named_group(cif::Block& block, const Unit_Cell& cell) {
  if (auto hall = first_value(block, {"_space_group_name_Hall", "_symmetry_space_group_name_Hall",
                                      "_space_group.name_Hall"})) {
    return Named_Group{hall->tag, hall->value, space_group_from_hall(hall->value)};
  }
  // Symbols stand before numbers because a number leaves the setting open. Both go through the
  // same lookup by name, where the cell angles help to tell hexagonal from rhombohedral axes.
  if (auto name = first_value(block, {"_space_group_name_H-M_alt", "_symmetry_space_group_name_H-M",
                                      "_space_group.name_H-M_alt", "_space_group_IT_number",
                                      "_symmetry_Int_Tables_number", "_space_group.IT_number"})) {
    return Named_Group{name->tag, name->value,
                       space_group_from_name(name->value, cell.alpha, cell.gamma)};
  }
  return std::nullopt;
}

// The group of the symmetry loop `tag`; the named group instead when the loop cannot be used
// or lists only some of the named group's operations.
Result<Space_Group> group_of_loop(cif::Block& block, const std::string& tag,
                                  const std::optional<Named_Group>& named,
                                  std::vector<std::string>& warnings) {
  const std::string where = line_prefix(block, tag);
  // A named group serves as a fallback only if its symbol was resolved; otherwise a bad loop is a
  // failure.
  const bool named_usable = named && named->group.ok();
  const std::string named_text = named ? named->tag + " '" + named->value + "'" : "";
  std::vector<Symmetry_Operation> listed;
  for (const std::string& value : block.find_values(tag)) {
    Result<Symmetry_Operation> op = parse_symmetry_triplet(cif::as_string(value));
    if (!op) {
      if (named_usable) {
        warnings.push_back(where + op.error() + "; the group is the one of " + named_text);
        return named->group;
      }
      return failure(where + "bad symmetry operations: " + op.error());
    }
    listed.push_back(*op);
  }
  // The listed operations are closed into a group, so a loop that gives just generators is enough.
  Result<Space_Group> group = space_group_from_operations(listed);
  if (!group) {
    if (named_usable) {
      warnings.push_back(where + group.error() + "; the group is the one of " + named_text);
      return named->group;
    }
    return failure(where + group.error());
  }
  // Two conditions mark the loop as incomplete: the named group is larger, and it contains all the
  // listed operations. A loop with x,y,z alone beside the name P -1 gives 1 of 2 operations, so
  // the name wins. If a single listed operation lies outside the named group, the two disagree and
  // the loop wins.
  if (named_usable && named->group->order() > group->order() &&
      std::ranges::all_of(
          listed, [&](const Symmetry_Operation& op) { return has_operation(*named->group, op); })) {
    warnings.push_back(where + "the symmetry loop gives " + std::to_string(group->order()) +
                       " of the " + std::to_string(named->group->order()) + " operations of " +
                       named_text + "; the group is the named one");
    return named->group;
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
      // A value that is no number becomes NaN and fails the comparisons; 14 is kept, 14.5 and 231
      // are not.
      if (n >= 1 && n <= 230 && n == std::floor(n)) {
        group->number = static_cast<int>(n);
      }
    }
  }
  return group;
}

// Prefers the first symmetry loop that has rows. An empty one is passed over, so the next tag or
// the named group still gets its turn.
Result<Space_Group> read_space_group(cif::Block& block, const Unit_Cell& cell,
                                     std::vector<std::string>& warnings) {
  const std::optional<Named_Group> named = named_group(block, cell);
  for (const char* tag : {"_space_group_symop_operation_xyz", "_symmetry_equiv_pos_as_xyz",
                          "_space_group_symop.operation_xyz"}) {
    cif::Column column = block.find_values(tag);
    if (column.item() != nullptr && column.length() > 0) {
      return group_of_loop(block, tag, named, warnings);
    }
  }
  if (named) {
    // With no loop to rely on, the failure stored by named_group finally matters.
    if (!named->group) {
      return failure(line_prefix(block, named->tag) + named->group.error());
    }
    return named->group;
  }
  return failure(
      "no space group: the block gives no symmetry operations, Hall or Hermann-Mauguin "
      "symbol or number");
}

// The first line of a value that holds text: a text field's first non-blank line, trimmed;
// nothing for a value that holds only blanks or a null.
std::optional<std::string> name_line(const std::string& value) {
  std::size_t start = 0;
  while (start < value.size()) {
    std::size_t end = value.find('\n', start);
    if (end == std::string::npos) {
      end = value.size();
    }
    std::string line = value.substr(start, end - start);
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first != std::string::npos) {
      line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
      // A null mark does not end the search: in a text field whose first line is "?" and second "
      // Quartz ", the result is "Quartz".
      if (line != "?" && line != ".") {
        return line;
      }
    }
    start = end + 1;
  }
  return std::nullopt;
}

// Runs the steps in their order of dependence and stops at the first failure. Warnings gathered by
// the sites and the group collect in the structure itself, so they reach the caller only if the
// whole reading succeeds.
Result<Crystal_Structure> structure_from_block(cif::Block& block) {
  Result<Unit_Cell> cell = read_cell(block);
  if (!cell) {
    return failure(cell.error());
  }
  Crystal_Structure structure;
  Result<std::vector<Structure_Site>> sites = read_cif_sites(block, *cell, structure.warnings);
  if (!sites) {
    return failure(sites.error());
  }
  Result<Space_Group> group = read_space_group(block, *cell, structure.warnings);
  if (!group) {
    return failure(group.error());
  }
  // The cell, group and sites are moved into the structure before the expansion, which works on
  // the stored copies; the locals must not be used after this.
  structure.cell = *cell;
  structure.space_group = std::move(*group);
  structure.sites = std::move(*sites);
  Result<std::vector<Cell_Atom>> atoms =
      expand_sites(structure.cell, structure.space_group, structure.sites);
  if (!atoms) {
    return failure(line_prefix(block, "_atom_site_fract_x") + atoms.error());
  }
  structure.atoms = std::move(*atoms);
  if (auto formula = first_value(block, {"_chemical_formula_sum"})) {
    structure.formula = name_line(formula->value).value_or("");
  }
  // Covers a missing formula as well as one that holds only blanks or nulls: it is then worked out
  // from the sites and their expanded atoms, which is why the atoms come first.
  if (structure.formula.empty()) {
    structure.formula = formula_from_atoms(structure.sites, structure.atoms);
  }
  for (const char* tag :
       {"_chemical_name_common", "_chemical_name_mineral", "_chemical_name_systematic"}) {
    // A tag whose value has no usable line does not stop the loop, so a mineral name can still
    // stand in for a common name given as "?".
    if (auto name = first_value(block, {tag})) {
      if (std::optional<std::string> line = name_line(name->value)) {
        structure.name = *line;
        break;
      }
    }
  }
  if (structure.name.empty()) {
    structure.name = structure.formula;
  }
  return structure;
}

// Checks the raw text before it reaches the parser, then chooses the block. Syntax errors leave as
// exceptions, so callers must go through read_cif_text, which catches them.
Result<Crystal_Structure> read_document(std::string_view text,
                                        const std::optional<std::string>& wanted) {
  // Text can arrive without passing through read_cif_file, so the limit is tested here as well.
  if (text.size() > max_cif_bytes) {
    return failure("the file is larger than " + std::to_string(max_cif_bytes / (1024 * 1024)) +
                   " MB");
  }
  // The mark is no part of the CIF grammar and has to go before parsing.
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
  // A block asked for by name is read even if it lacks a cell or atoms; the failure then says what
  // that block is missing, and no other block is tried in its place.
  if (wanted) {
    for (cif::Block& block : document.blocks) {
      if (equal_ignoring_case(block.name, *wanted)) {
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

// Nothing thrown while reading passes this point; parser messages have their position rewritten by
// with_line.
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
    // The size is taken first, so an oversized file is refused before memory is set aside for it.
    // The error_code overload reports a missing file without throwing.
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
    // The buffer was sized beforehand, so a file that shrank in the meantime would leave zero
    // bytes at its end; a short count is a failure instead.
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
