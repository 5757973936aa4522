// CIF texts of silicon, gallium arsenide and rock salt.
#pragma once

#include <string_view>

namespace orlenta::test {

// Three cubic crystals as small CIFs write them: diamond, zinc blende and rock salt.
inline constexpr std::string_view silicon_cif = R"(data_Si
_chemical_name_common 'Silicon'
_cell_length_a 5.4309
_cell_length_b 5.4309
_cell_length_c 5.4309
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
_symmetry_space_group_name_H-M 'F d -3 m :1'
_symmetry_Int_Tables_number 227
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_B_iso_or_equiv
Si1 Si 0 0 0 0.47
)";

inline constexpr std::string_view gallium_arsenide_cif = R"(data_GaAs
_chemical_name_common 'Gallium arsenide'
_cell_length_a 5.6533
_cell_length_b 5.6533
_cell_length_c 5.6533
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
_symmetry_space_group_name_H-M 'F -4 3 m'
_symmetry_Int_Tables_number 216
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_U_iso_or_equiv
Ga1 Ga 0 0 0 0.0076
As1 As 0.25 0.25 0.25 0.0063
)";

// The type symbols carry ionic charges, so this column cannot be matched as a bare element symbol
// as in the other two texts. The displacement column is B again.
inline constexpr std::string_view rock_salt_cif = R"(data_NaCl
_chemical_name_mineral 'Halite'
_cell_length_a 5.640
_cell_length_b 5.640
_cell_length_c 5.640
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
_atom_site_B_iso_or_equiv
Na1 Na+ 0 0 0 1.60
Cl1 Cl- 0.5 0.5 0.5 1.20
)";

}  // namespace orlenta::test
