// Crystal structure: cell, space group, atom sites and every atom of the cell.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/result.h"
#include "crystal/unit_cell.h"
#include "structure/space_group.h"

namespace orlenta {

// The thermal displacement of a site, always as mean-square displacements in nm^2: B from a
// file is divided by 8 pi^2. The anisotropic U^ij are on the axes of the reciprocal cell
// normalised to unit length, as a CIF lists them.
struct Displacement {
  double u_iso = 0.0;  // nm^2; U_equiv when the site is anisotropic
  bool anisotropic = false;
  std::array<double, 6> u_aniso{};  // U11 U22 U33 U12 U13 U23, nm^2
};

// One atom site of the asymmetric unit.
struct Structure_Site {
  std::string label;        // as the file names it, "Na1"
  std::string type_symbol;  // element or ion as the file writes it, "Na+"
  std::string element;      // the element's symbol, "Na"
  int atomic_number = 0;    // of the element; ions scatter as their neutral atom
  int charge = 0;
  std::array<double, 3> fract{};  // fractional x y z
  double occupancy = 1.0;
  Displacement displacement;
};

// One atom of the cell: the image of a site under one operation, wrapped into [0, 1).
struct Cell_Atom {
  int site = 0;       // index into Crystal_Structure::sites
  int operation = 0;  // index into Space_Group::operations()
  std::array<double, 3> fract{};
};

struct Crystal_Structure {
  std::string name;     // the chemical name the file gives, else the block name
  std::string formula;  // "Na Cl", "Al2 O3": the file's formula sum, else built from the cell
  Unit_Cell cell;
  Space_Group space_group;
  std::vector<Structure_Site> sites;
  std::vector<Cell_Atom> atoms;  // every atom of the cell, special positions counted once
  // What the reader took otherwise than the file wrote it ("atom site 'O1': occupancy 1.02
  // taken as 1"); empty for a file read as written.
  std::vector<std::string> warnings;
};

// Two images of a site closer than this are one atom on a special position.
inline constexpr double special_position_tolerance_nm = 0.01;

// A cell with more atoms is refused: its structure factors would take minutes and gigabytes.
inline constexpr std::size_t max_cell_atoms = 100000;

// Every atom of the cell: the images of each site under all operations of the group, an image
// within special_position_tolerance_nm of an earlier image of the same site dropped. Fails when
// the cell holds more than max_cell_atoms.
Result<std::vector<Cell_Atom>> expand_sites(const Unit_Cell& cell, const Space_Group& group,
                                            const std::vector<Structure_Site>& sites);

// A formula in Hill order from the cell contents (carbon, hydrogen, then the rest
// alphabetically), the counts divided by their common factor, e.g. "Al2 O3".
std::string formula_from_atoms(const std::vector<Structure_Site>& sites,
                               const std::vector<Cell_Atom>& atoms);

}  // namespace orlenta
