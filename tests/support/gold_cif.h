// Gold as a crystallographic database writes it.
#pragma once

namespace orlenta::test {

// Holds a CIF text with lengths in ångströms and one atom listed; no symmetry operations are
// given, so a reader must derive the other three face-centred positions from the space group.
inline constexpr const char* gold_cif = R"(data_gold
_chemical_name_systematic 'Gold'
_chemical_formula_sum 'Au'
_cell_length_a 4.0782
_cell_length_b 4.0782
_cell_length_c 4.0782
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
_symmetry_space_group_name_H-M 'F m -3 m'
_symmetry_Int_Tables_number 225
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_occupancy
Au1 Au 0 0 0 1
)";

}  // namespace orlenta::test
