// Helpers on gemmi's CIF blocks for the CIF reader's own sources.
#pragma once

// The public headers stay free of gemmi's types.

#include <gemmi/cifdoc.hpp>

#include <initializer_list>
#include <optional>
#include <string>

namespace orlenta::cif_block {

// "line N: " for the item holding `tag`, or nothing when the block has no such tag.
inline std::string line_prefix(gemmi::cif::Block& block, const std::string& tag) {
  gemmi::cif::Column column = block.find_values(tag);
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
inline std::optional<Tag_Value> first_value(gemmi::cif::Block& block,
                                            std::initializer_list<const char*> tags) {
  for (const char* tag : tags) {
    gemmi::cif::Column column = block.find_values(tag);
    if (column.item() != nullptr && column.length() > 0 && !gemmi::cif::is_null(column[0])) {
      return Tag_Value{tag, gemmi::cif::as_string(column[0])};
    }
  }
  return std::nullopt;
}

}  // namespace orlenta::cif_block
