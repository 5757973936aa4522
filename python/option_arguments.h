// Python arguments as the command-line options the tools take, so that both pass one check.
#pragma once

#include <pybind11/pybind11.h>

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/cli_options.h"

namespace orlenta::python {

// The text a tool reads for `value`: on/off for a bool, the shortest round-trip text of a
// float, the items of a sequence joined by commas, and those of a sequence of sequences by
// semicolons between them.
std::string option_text(pybind11::handle value);

// A Python keyword and the option it stands for, where the two differ.
using Option_Rename = std::pair<std::string_view, std::string_view>;

// The keywords that name an option with its unit.
inline constexpr std::array<Option_Rename, 7> unit_keywords{{{"voltage_kv", "voltage"},
                                                             {"camera_m", "camera"},
                                                             {"r_mm", "r"},
                                                             {"angles_deg", "angle"},
                                                             {"spots_mm", "spots"},
                                                             {"pixel_size_mm", "pixel-size"},
                                                             {"scale_nm_inv_per_px", "scale"}}};

// The options of `keywords` (None left out) after `given`, checked by the tool's own parser
// against `program`: a keyword names the option with '_' for '-', or is renamed. Throws
// Cli_Error for an unknown option or a repeated one.
Option_Values parse_keywords(const Cli_Program& program, const Option_Values& given,
                             const pybind11::kwargs& keywords,
                             std::span<const Option_Rename> renames = {});

}  // namespace orlenta::python
