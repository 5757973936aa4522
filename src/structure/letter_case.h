// Comparison of names that CIFs write in either case: block names, Hall symbols, labels.
#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

namespace orlenta {

inline bool equal_ignoring_case(std::string_view x, std::string_view y) {
  return std::ranges::equal(x, y, [](char p, char q) {
    return std::tolower(static_cast<unsigned char>(p)) ==
           std::tolower(static_cast<unsigned char>(q));
  });
}

}  // namespace orlenta
