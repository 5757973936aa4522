// Reading the crystal structure of one data block of a CIF.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "structure/crystal_structure.h"

namespace orlenta {

// A larger file is refused before it is read: no crystal structure needs it.
inline constexpr std::size_t max_cif_bytes = std::size_t{100} * 1024 * 1024;

// The crystal structure of one data block of a CIF (1.1, or 2.0 without list or table
// values). `block` names the block (case-insensitively); without it, the first block that has
// a cell and atom sites. The space group comes from the symmetry operations the block lists,
// else from its Hall symbol, else its Hermann-Mauguin symbol, else its number. A file that
// cannot give a structure is a failure whose reason names the line where it is known.
Result<Crystal_Structure> read_cif_file(const std::string& path,
                                        std::optional<std::string> block = std::nullopt);

// The same from the text of a file.
Result<Crystal_Structure> read_cif_text(std::string_view text,
                                        std::optional<std::string> block = std::nullopt);

}  // namespace orlenta
