// The atom sites of a CIF block, for the CIF reader's own sources.
#pragma once

#include <gemmi/cifdoc.hpp>

#include <string>
#include <vector>

#include "base/result.h"
#include "crystal/unit_cell.h"
#include "structure/crystal_structure.h"

namespace orlenta {

// The sites of the block's _atom_site_ loop with their anisotropic displacements from the
// _atom_site_aniso_ loop (given as U, B or beta), on `cell` (nm, degrees). Fails on a site whose
// element, position, occupancy or displacement cannot be used, naming it; a value that lies
// within its standard uncertainty of the allowed range is taken at the limit and noted in
// `warnings`.
Result<std::vector<Structure_Site>> read_cif_sites(gemmi::cif::Block& block, const Unit_Cell& cell,
                                                   std::vector<std::string>& warnings);

}  // namespace orlenta
